#!/usr/bin/env python3
"""Draws the glyphs of the grid's built-in header and footer menus: sixteen
16 by 16 bitmaps (24 bits) on magenta, the bottom-left pixel the menus take as
transparent. Writes hdrimg1.bmp to hdrimg11.bmp and ftrimg1.bmp to ftrimg5.bmp.
Run from this directory."""
import struct

S = 16
KEY, BLACK, NAVY, BLUE, GRAY, WHITE, RED, GREEN = (
    (255, 0, 255), (0, 0, 0), (128, 0, 0), (255, 0, 0), (128, 128, 128), (255, 255, 255),
    (0, 0, 255), (0, 128, 0))  # B, G, R


def new():
    return [[KEY] * S for _ in range(S)]


def hline(p, x0, x1, y, c=BLACK):
    for x in range(x0, x1 + 1):
        p[y][x] = c


def vline(p, x, y0, y1, c=BLACK):
    for y in range(y0, y1 + 1):
        p[y][x] = c


def box(p, x0, y0, x1, y1, c=BLACK, fill=None):
    if fill:
        for y in range(y0, y1 + 1):
            hline(p, x0, x1, y, fill)
    hline(p, x0, x1, y0, c)
    hline(p, x0, x1, y1, c)
    vline(p, x0, y0, y1, c)
    vline(p, x1, y0, y1, c)


def arrow(p, x, y0, y1, up, c=BLUE):
    vline(p, x, y0, y1, c)
    tip = y0 if up else y1
    step = 1 if up else -1
    for i in range(1, 4):
        hline(p, x - i, x + i, tip + i * step, c)


def bars(p, lengths, c=NAVY):
    for i, n in enumerate(lengths):
        hline(p, 8, 8 + n - 1, 3 + i * 3, c)
        hline(p, 8, 8 + n - 1, 4 + i * 3, c)


def align(p, where):
    for i, n in enumerate((12, 8, 12, 6)):
        x0 = {"left": 2, "right": 14 - n, "center": 8 - n // 2}[where]
        hline(p, x0, x0 + n - 1, 3 + i * 3)


def glyphs():
    g = {}
    p = new(); arrow(p, 4, 2, 13, True); bars(p, (2, 4, 6, 7)); g["hdrimg1"] = p
    p = new(); arrow(p, 4, 2, 13, False); bars(p, (7, 6, 4, 2)); g["hdrimg2"] = p
    p = new(); box(p, 1, 2, 9, 6, fill=GRAY); box(p, 5, 9, 14, 13, fill=WHITE)
    vline(p, 3, 7, 11); hline(p, 3, 4, 11); g["hdrimg3"] = p
    for name, where in (("hdrimg4", "left"), ("hdrimg5", "right"), ("hdrimg6", "center")):
        p = new(); align(p, where); g[name] = p
    p = new(); box(p, 0, 1, 15, 14, GRAY, WHITE); box(p, 2, 3, 8, 6, fill=GRAY)
    hline(p, 1, 14, 9, GRAY); g["hdrimg7"] = p
    p = new(); box(p, 2, 1, 13, 14, fill=WHITE); hline(p, 3, 12, 2, NAVY); hline(p, 3, 12, 3, NAVY)
    for y in (6, 9, 12):
        box(p, 4, y - 1, 11, y, GRAY)
    g["hdrimg8"] = p
    p = new(); vline(p, 1, 3, 12); vline(p, 14, 3, 12); hline(p, 3, 12, 7, BLUE)
    for i in range(1, 4):
        vline(p, 2 + i, 7 - i, 7 + i, BLUE); vline(p, 13 - i, 7 - i, 7 + i, BLUE)
    g["hdrimg9"] = p
    p = new(); box(p, 1, 1, 14, 14, fill=WHITE); box(p, 1, 11, 14, 14, fill=GRAY); g["hdrimg10"] = p
    p = new(); box(p, 1, 1, 14, 14, fill=WHITE); box(p, 4, 5, 14, 7, fill=GRAY)
    box(p, 4, 11, 14, 13, fill=GRAY); g["hdrimg11"] = p
    # Footer kinds: sum, min, max, count, average.
    p = new(); hline(p, 3, 12, 2); hline(p, 3, 12, 13)
    for i in range(5):
        p[3 + i][4 + i] = BLACK; p[12 - i][4 + i] = BLACK
    p[3][12] = p[12][12] = BLACK; g["ftrimg1"] = p
    p = new(); arrow(p, 8, 2, 11, False, RED); hline(p, 3, 13, 13); g["ftrimg2"] = p
    p = new(); arrow(p, 8, 4, 13, True, GREEN); hline(p, 3, 13, 2); g["ftrimg3"] = p
    p = new()
    for x in (5, 10):
        vline(p, x, 2, 13)
    for y in (5, 10):
        hline(p, 2, 13, y)
    g["ftrimg4"] = p
    p = new(); hline(p, 3, 12, 2, BLUE)
    for i in range(8):
        p[5 + i][4 + i] = BLACK; p[12 - i][4 + i] = BLACK
    g["ftrimg5"] = p
    return g


def write(name, p):
    row = S * 3  # 48 bytes: already a multiple of 4
    data = b"".join(bytes(c for px in p[y] for c in px) for y in reversed(range(S)))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, S, S, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    assert len(data) == row * S
    with open(name + ".bmp", "wb") as f:
        f.write(header + info + data)


for name, p in glyphs().items():
    write(name, p)
