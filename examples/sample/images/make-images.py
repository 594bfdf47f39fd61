#!/usr/bin/env python3
"""Draws the sample's button bitmaps: a hatch and a palette, each small
(16x16) and large (24x24), in 16 colours (4 bits a pixel, for monochrome-style
buttons) and in 256 colours (8 bits a pixel). The .bmp files are committed;
run this only to change them:  python3 make-images.py"""
import struct

# The 16 colours of the standard VGA palette (blue, green, red, 0).
VGA = [(0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128), (128, 0, 0), (128, 0, 128),
       (128, 128, 0), (192, 192, 192), (128, 128, 128), (0, 0, 255), (0, 255, 0),
       (0, 255, 255), (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255)]


def ramp():
    """256 colours: the VGA 16, then a 6x6x6 cube, then greys."""
    colours = list(VGA)
    for r in range(6):
        for g in range(6):
            for b in range(6):
                colours.append((b * 51, g * 51, r * 51))
    while len(colours) < 256:
        v = (len(colours) - 232) * 10
        colours.append((v, v, v))
    return colours[:256]


def write_bmp(path, size, bits, palette, pixel):
    row = ((size * bits + 31) // 32) * 4
    data = bytearray()
    for y in range(size - 1, -1, -1):  # bottom-up
        line = bytearray(row)
        for x in range(size):
            index = pixel(x, y)
            if bits == 4:
                line[x // 2] |= index << (4 if x % 2 == 0 else 0)
            else:
                line[x] = index
        data += line
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for (b, g, r) in palette)
    offset = 14 + 40 + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, size, size, 1, bits, 0, len(data), 2835, 2835,
                       len(palette), 0)
    with open(path, "wb") as f:
        f.write(header + info + colours + data)


def nearest(palette, rgb):
    r, g, b = rgb
    return min(range(len(palette)),
               key=lambda i: (palette[i][2] - r) ** 2 + (palette[i][1] - g) ** 2 + (palette[i][0] - b) ** 2)


def hatch(size, palette, deep):
    def pixel(x, y):
        edge = x == 0 or y == 0 or x == size - 1 or y == size - 1
        if edge:
            return nearest(palette, (0, 0, 128))
        if (x + y) % 4 == 0:
            shade = (0, 128, 255) if deep else (0, 0, 255)
            return nearest(palette, shade)
        return nearest(palette, (255, 255, 255))
    return pixel


def palette_icon(size, palette, deep):
    def pixel(x, y):
        cell = size // 4
        cx, cy = min(x // cell, 3), min(y // cell, 3)
        if deep:  # a smooth ramp of 16 shades of orange to red
            shade = (255, 255 - (cx * 4 + cy) * 12, (cx * 4 + cy) * 8)
        else:
            shade = [(255, 0, 0), (255, 255, 0), (0, 255, 0), (0, 0, 255)][(cx + cy) % 4]
        return nearest(palette, shade)
    return pixel


for name, draw in (("hatch", hatch), ("palette", palette_icon)):
    for size, letter in ((16, "s"), (24, "l")):
        write_bmp(f"{name}-{letter}-16.bmp", size, 4, VGA, draw(size, VGA, False))
        deep = ramp()
        write_bmp(f"{name}-{letter}-256.bmp", size, 8, deep, draw(size, deep, True))
