#!/usr/bin/env python3
"""Writes the small bitmaps, cursor and icon the framework tests load as resources."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp_4bit(width, height, pixel):
    """A 16-colour BMP file; pixel(x, y) gives the palette index (row 0 = top)."""
    vga = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (128, 128, 128), (192, 192, 192), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
    stride = ((width * 4 + 31) // 32) * 4
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up
        row = bytearray(stride)
        for x in range(width):
            v = pixel(x, y)
            row[x // 2] |= v << 4 if x % 2 == 0 else v
        rows.append(bytes(row))
    bits = b"".join(rows)
    colors = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in vga)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(bits), 0, 0, 16, 0)
    off = 14 + len(info) + len(colors)
    header = struct.pack("<2sIHHI", b"BM", off + len(bits), 0, 0, off)
    return header + info + colors + bits


def mono_image(size, inside):
    """XOR and AND planes (bottom-up, 1 bit) of a square image."""
    stride = ((size + 31) // 32) * 4
    xor, andm = bytearray(), bytearray()
    for y in range(size - 1, -1, -1):
        xrow, arow = bytearray(stride), bytearray(stride)
        for x in range(size):
            if not inside(x, y):
                arow[x // 8] |= 0x80 >> (x % 8)  # transparent
        xor += xrow
        andm += arow
    return bytes(xor), bytes(andm)


def cursor_file(size=32, hot=(3, 4)):
    xor, andm = mono_image(size, lambda x, y: x <= y < size // 2)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, len(xor) + len(andm), 0, 0, 2, 0)
    colors = struct.pack("<BBBBBBBB", 0, 0, 0, 0, 255, 255, 255, 0)
    image = info + colors + xor + andm
    entry = struct.pack("<BBBBHHII", size, size, 2, 0, hot[0], hot[1], len(image), 6 + 16)
    return struct.pack("<HHH", 0, 2, 1) + entry + image


def icon_file(sizes):
    """An icon with one 32-bit image per size: a red square on a transparent field."""
    images = []
    for size in sizes:
        inside = lambda x, y, s=size: s // 4 <= x < 3 * s // 4 and s // 4 <= y < 3 * s // 4
        colour = bytearray()
        for y in range(size - 1, -1, -1):
            for x in range(size):
                colour += struct.pack("<BBBB", 0, 0, 255, 255) if inside(x, y) else b"\0\0\0\0"
        _, andm = mono_image(size, inside)
        info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(andm), 0, 0, 0, 0)
        images.append(info + bytes(colour) + andm)
    header = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    entries = b""
    for size, image in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return header + entries + b"".join(images)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# 16 x 16: red top-left 8 x 8 block, blue bottom-right block, white elsewhere.
write("quadrants.bmp", bmp_4bit(16, 16, lambda x, y: 9 if x < 8 and y < 8 else 12 if x >= 8 and y >= 8 else 15))
write("arrow.cur", cursor_file())
write("square.ico", icon_file([16, 32]))
