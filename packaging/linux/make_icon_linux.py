#!/usr/bin/env python3
"""Draws the Linux icon, the same picture as the Windows one: the shapes and colours are read
from src/ui/win32/make_icon_win32.py (BLUE, WHITE, BASE, COLUMN, BOWL, CORNER_RADIUS), so a
change there changes both icons. A new kind of shape there needs a line here too.

Writes tolvek1s.svg and tolvek1s-SIZE.png (8-bit RGBA, anti-aliased) into OUTPUT_DIR:
    make_icon_linux.py WIN32_ICON_SCRIPT OUTPUT_DIR SIZE...
"""
import importlib.util
import os
import struct
import sys
import zlib

SAMPLES = 4  # per pixel side: 4x4 samples give the edges their coverage


def load_drawing(script):
    location = importlib.util.spec_from_file_location("icon_drawing", script)
    module = importlib.util.module_from_spec(location)
    location.loader.exec_module(module)
    return module


def hex_colour(rgb):
    return "#%02x%02x%02x" % rgb


def svg(d):
    """The picture on a 16-unit grid, scaled to 256 pixels by default."""
    cx, cy, half_width, depth = d.BOWL
    rects = "".join(
        f'  <rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{hex_colour(d.WHITE)}"/>\n'
        for x, y, w, h in (d.BASE, d.COLUMN))
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 16 16">\n'
        f'  <title>Tolvek1s</title>\n'
        f'  <rect width="16" height="16" rx="{d.CORNER_RADIUS}" ry="{d.CORNER_RADIUS}" '
        f'fill="{hex_colour(d.BLUE)}"/>\n'
        f'{rects}'
        f'  <path d="M {cx - half_width} {cy} A {half_width} {depth} 0 0 0 {cx + half_width} {cy} Z" '
        f'fill="{hex_colour(d.WHITE)}"/>\n'
        '</svg>\n')


def in_tile(x, y, d):
    """(x, y) in grid units inside the rounded tile."""
    r = d.CORNER_RADIUS
    cx = min(max(x, r), 16 - r)
    cy = min(max(y, r), 16 - r)
    return 0 <= x <= 16 and 0 <= y <= 16 and (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_glyph(x, y, d):
    for left, top, width, height in (d.BASE, d.COLUMN):
        if left <= x < left + width and top <= y < top + height:
            return True
    cx, cy, half_width, depth = d.BOWL
    return y >= cy and ((x - cx) / half_width) ** 2 + ((y - cy) / depth) ** 2 <= 1


def png(size, d):
    unit = 16.0 / size
    offsets = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]
    rows = []
    for py in range(size):
        row = bytearray(b"\x00")  # filter: none
        for px in range(size):
            tile = glyph = 0
            for oy in offsets:
                y = (py + oy) * unit
                for ox in offsets:
                    x = (px + ox) * unit
                    if in_tile(x, y, d):
                        tile += 1
                        glyph += in_glyph(x, y, d)
            share = glyph / tile if tile else 0.0
            colour = [round(b + (w - b) * share) for b, w in zip(d.BLUE, d.WHITE)]
            row += bytes(colour + [round(255 * tile / SAMPLES**2)])
        rows.append(bytes(row))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main():
    drawing = load_drawing(sys.argv[1])
    output = sys.argv[2]
    os.makedirs(output, exist_ok=True)
    with open(os.path.join(output, "tolvek1s.svg"), "w", encoding="utf-8") as out:
        out.write(svg(drawing))
    for size in map(int, sys.argv[3:]):
        with open(os.path.join(output, f"tolvek1s-{size}.png"), "wb") as out:
            out.write(png(size, drawing))


if __name__ == "__main__":
    main()
