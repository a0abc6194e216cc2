#!/usr/bin/env python3
"""Draws the data navigator's button images: fifteen 12 by 11 glyphs side by
side (180 by 11 pixels, 16 colours) in button order, on olive (0x808000),
which the navigator takes as the transparent colour. Run from this directory."""
import struct

GW, GH, N = 12, 11, 15
W, H = GW * N, GH
# The standard 16-colour palette (index: B, G, R).
PALETTE = [(0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128), (128, 0, 0), (128, 0, 128),
           (128, 128, 0), (128, 128, 128), (192, 192, 192), (0, 0, 255), (0, 255, 0),
           (0, 255, 255), (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255)]
BLACK, GREEN, OLIVE, NAVY, RED, BLUE, WHITE = 0, 2, 3, 4, 9, 12, 15

pixels = [[OLIVE] * W for _ in range(H)]


def put(g, x, y, c=BLACK):
    if 0 <= x < GW and 0 <= y < GH:
        pixels[y][g * GW + x] = c


def bar(g, x):
    for y in range(1, 10):
        put(g, x, y)
        put(g, x + 1, y)


def triangle(g, tip, left):
    """A filled triangle 5 wide and 9 high whose point is at column tip."""
    for d in range(5):
        for y in range(5 - d, 6 + d):
            put(g, tip + d if left else tip - d, y)


def hline(g, x0, x1, y, c=BLACK):
    for x in range(x0, x1 + 1):
        put(g, x, y, c)


def vline(g, x, y0, y1, c=BLACK):
    for y in range(y0, y1 + 1):
        put(g, x, y, c)


# First, prior page, prior, next, next page, last.
bar(0, 2); triangle(0, 4, True)
triangle(1, 1, True); triangle(1, 6, True)
triangle(2, 3, True)
triangle(3, 8, False)
triangle(4, 5, False); triangle(4, 10, False)
triangle(5, 7, False); bar(5, 8)
# Insert: a plus; delete: a minus.
for y in (4, 5, 6):
    hline(6, 2, 9, y)
vline(6, 5, 1, 9); vline(6, 6, 1, 9)
for y in (4, 5, 6):
    hline(7, 2, 9, y)
# Edit: a caret pointing up.
for d in range(4):
    hline(8, 5 - d, 6 + d, 3 + d)
# Post: a check mark; cancel: a cross.
for i, (x, y) in enumerate([(1, 5), (2, 6), (3, 7), (4, 8), (5, 7), (6, 6), (7, 5), (8, 4), (9, 3),
                            (10, 2)]):
    put(9, x, y, GREEN)
    put(9, x, y + 1, GREEN)
for i in range(8):
    put(10, 2 + i, 1 + i, RED); put(10, 3 + i, 1 + i, RED)
    put(10, 9 - i, 1 + i, RED); put(10, 10 - i, 1 + i, RED)
# Refresh: a ring open at the top right with its arrow head.
ring = [(4, 1), (5, 1), (6, 1), (3, 2), (2, 3), (2, 4), (2, 5), (2, 6), (3, 7), (4, 8), (5, 8),
        (6, 8), (7, 8), (8, 7), (9, 6), (9, 5), (9, 4)]
for x, y in ring:
    put(11, x, y, NAVY)
    put(11, x + (1 if x < 6 else -1) if y in (3, 4, 5, 6) else x, y + (1 if y < 4 else -1) if
        y in (1, 8) else y, NAVY)
for x, y in [(7, 1), (8, 1), (9, 1), (9, 2), (9, 3), (8, 2)]:
    put(11, x, y, NAVY)


# Bookmarks: a ribbon; go to bookmark adds an arrow.
def ribbon(g, filled):
    for y in range(1, 10):
        for x in range(2, 8):
            edge = x in (2, 7) or y == 1
            notch = y >= 8 and 4 <= x <= 5 and y - 7 >= (1 if x in (4, 5) else 2)
            if notch:
                continue
            if edge or filled:
                put(g, x, y, BLUE if filled and not edge else BLACK)


ribbon(12, True)
ribbon(13, False)
hline(13, 4, 10, 5)
put(13, 9, 4); put(13, 9, 6); put(13, 8, 3); put(13, 8, 7)
# Filter: a funnel.
for y in range(1, 5):
    hline(14, 1 + y - 1, 10 - y + 1, y)
for y in range(5, 10):
    hline(14, 5, 6, y)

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
with open("kxnavigatorbuttons.bmp", "wb") as f:
    f.write(head + info + pal + bits)
