#!/usr/bin/env python3
"""Draws the status bar's pencil, the mark of unsaved changes: 16 by 16
pixels, 24 bits, on the transparent colour 8453888 (red 0, green 255, blue
128). Run from this directory."""
import struct

W = H = 16
KEY = (128, 255, 0)  # B, G, R
YELLOW, DARK, TIP, PINK = (0, 200, 255), (0, 0, 0), (96, 96, 96), (160, 128, 255)
pixels = [[KEY] * W for _ in range(H)]
# A pencil lying from the lower left to the upper right.
for i in range(3, 14):
    x, y = i, 15 - i
    for d in (-1, 0, 1):
        if 0 <= y + d < H:
            pixels[y + d][x] = YELLOW
    pixels[y - 2][x] = DARK if 0 <= y - 2 else KEY
    if y + 2 < H:
        pixels[y + 2][x] = DARK
for x, y in ((1, 14), (2, 13), (1, 13), (2, 14)):
    pixels[y][x] = TIP
for x, y in ((13, 1), (14, 2), (14, 1), (13, 2)):
    pixels[y][x] = PINK

row = W * 3
pad = (4 - row % 4) % 4
data = b"".join(bytes(c for px in pixels[y] for c in px) + b"\0" * pad for y in reversed(range(H)))
header = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
with open("pencil.bmp", "wb") as f:
    f.write(b"BM" + struct.pack("<IHHI", 14 + 40 + len(data), 0, 0, 54) + header + data)
