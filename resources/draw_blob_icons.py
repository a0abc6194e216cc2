#!/usr/bin/env python3
"""Draws the BLOB editor's value icons: 18 by 16 pixels, 16 colours, with
grey (0x808080) as the transparent background. Each kind has an empty form
(outline only) and a filled form. Run from this directory."""
import struct

W, H = 18, 16
# The standard 16-colour palette (index: B, G, R).
PALETTE = [(0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128), (128, 0, 0), (128, 0, 128),
           (128, 128, 0), (128, 128, 128), (192, 192, 192), (0, 0, 255), (0, 255, 0),
           (0, 255, 255), (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255)]
BLACK, DKRED, GREEN, GREY, SILVER, RED, LIME, BLUE, WHITE = 0, 1, 2, 7, 8, 9, 10, 12, 15
DKBLUE, YELLOW = 4, 11


def blank():
    return [[GREY] * W for _ in range(H)]


def frame(p, x0, y0, x1, y1, c, fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            if x in (x0, x1) or y in (y0, y1):
                p[y][x] = c
            elif fill is not None:
                p[y][x] = fill


def page(filled):
    p = blank()
    frame(p, 3, 1, 14, 14, BLACK, WHITE if filled else None)
    return p


def blob(filled):
    p = page(filled)
    if filled:
        for y in range(3, 13, 2):
            for x in range(5, 13):
                if (x * 3 + y) % 4 < 2:
                    p[y][x] = DKBLUE
    return p


def memo(filled):
    p = page(filled)
    if filled:
        for y in range(3, 13, 2):
            for x in range(5, 13 if y != 11 else 10):
                p[y][x] = BLACK
    return p


def pict(filled):
    p = blank()
    frame(p, 1, 2, 16, 13, BLACK, WHITE if filled else None)
    if filled:
        for y in range(3, 13):
            for x in range(2, 16):
                p[y][x] = BLUE if y < 8 else GREEN
        for x in range(11, 14):
            for y in range(4, 7):
                p[y][x] = YELLOW
        for i in range(5):  # a hill
            for x in range(4 - i + 3, 4 + i + 4):
                p[8 + i][x] = DKRED
    return p


def ole(filled):
    p = blank()
    frame(p, 1, 1, 10, 10, BLACK, SILVER if filled else None)
    frame(p, 7, 5, 16, 14, BLACK, WHITE if filled else None)
    if filled:
        frame(p, 9, 7, 14, 12, RED, RED)
    return p


def write(name, pixels):
    row = (W * 4 + 31) // 32 * 4
    bits = b""
    for y in range(H - 1, -1, -1):
        line = bytearray(row)
        for x in range(W):
            v = pixels[y][x]
            line[x // 2] |= v << 4 if x % 2 == 0 else v
        bits += bytes(line)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (b, g, r) in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 4, 0, len(bits), 2835, 2835, 16, 0)
    off = 14 + len(info) + len(pal)
    head = struct.pack("<2sIHHI", b"BM", off + len(bits), 0, 0, off)
    with open(name, "wb") as f:
        f.write(head + info + pal + bits)


for kind, draw in (("blob", blob), ("memo", memo), ("pict", pict), ("ole", ole)):
    write("kxbmblob_%s_null.bmp" % kind, draw(False))
    write("kxbmblob_%s.bmp" % kind, draw(True))
