#!/usr/bin/env python3
"""Draws the program's icon, a weighing scale (bowl, column, base) on a blue tile, and
writes it as tolvek1s_win32.ico with 16, 32 and 48 pixel images (32-bit colour with alpha).

Run it again after changing the drawing: python3 src/ui/win32/make_icon_win32.py
"""
import os
import struct

BLUE = (0x1F, 0x4E, 0x8C)
WHITE = (0xFF, 0xFF, 0xFF)

# On a 16-unit grid: rectangles (left, top, width, height) and the bowl, the lower half of an
# ellipse (centre x, centre y, half width, depth).
BASE = (2, 12, 12, 2)
COLUMN = (7, 7, 2, 5)
BOWL = (8, 3, 6, 4)
CORNER_RADIUS = 3


def coverage(x, y, size):
    """How much of pixel (x, y) the rounded tile covers, from 4x4 samples (0.0 to 1.0)."""
    radius = CORNER_RADIUS * size / 16.0
    inside = 0
    for sy in range(4):
        for sx in range(4):
            px = x + (sx + 0.5) / 4
            py = y + (sy + 0.5) / 4
            cx = min(max(px, radius), size - radius)
            cy = min(max(py, radius), size - radius)
            if (px - cx) ** 2 + (py - cy) ** 2 <= radius**2:
                inside += 1
    return inside / 16.0


def in_glyph(x, y, size):
    unit = size / 16.0
    px, py = x + 0.5, y + 0.5
    for left, top, width, height in (BASE, COLUMN):
        if left * unit <= px < (left + width) * unit and top * unit <= py < (top + height) * unit:
            return True
    cx, cy, half_width, depth = (value * unit for value in BOWL)
    return py >= cy and ((px - cx) / half_width) ** 2 + ((py - cy) / depth) ** 2 <= 1


def image(size):
    """The icon image as ICO stores it: BITMAPINFOHEADER, BGRA rows bottom-up, AND mask."""
    rows = []
    for y in reversed(range(size)):
        row = bytearray()
        for x in range(size):
            alpha = round(255 * coverage(x, y, size))
            red, green, blue = WHITE if in_glyph(x, y, size) else BLUE
            row += bytes((blue, green, red, alpha))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # alpha decides; the mask shows everything
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    return header + pixels + mask


def main():
    sizes = (16, 32, 48)
    images = [image(size) for size in sizes]
    directory = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    entries = b""
    for size, data in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tolvek1s_win32.ico")
    with open(target, "wb") as out:
        out.write(directory + entries + b"".join(images))


if __name__ == "__main__":
    main()
