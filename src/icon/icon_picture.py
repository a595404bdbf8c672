#!/usr/bin/env python3
"""The program's icon: a weighing scale (bowl, column, base) in white on a blue tile with
rounded corners. This is the one drawing every icon is made from (make_icons.py writes the
Windows .ico, the Linux theme's SVG and PNGs, and the PNGs the Qt window layer compiles in).

Shapes are on a 16-unit grid: rectangles (left, top, width, height) and the bowl, the lower
half of an ellipse (centre x, centre y, half width, depth).
"""

BLUE = (0x1F, 0x4E, 0x8C)
WHITE = (0xFF, 0xFF, 0xFF)

BASE = (2, 12, 12, 2)
COLUMN = (7, 7, 2, 5)
BOWL = (8, 3, 6, 4)
CORNER_RADIUS = 3

SAMPLES = 4  # per pixel side: 4x4 samples give the edges their coverage


def hex_colour(rgb):
    return "#%02x%02x%02x" % rgb


def svg():
    """The picture as SVG, 256 pixels by default."""
    cx, cy, half_width, depth = BOWL
    rects = "".join(
        f'  <rect x="{x}" y="{y}" width="{w}" height="{h}" fill="{hex_colour(WHITE)}"/>\n'
        for x, y, w, h in (BASE, COLUMN))
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 16 16">\n'
        f'  <title>Tolvek1s</title>\n'
        f'  <rect width="16" height="16" rx="{CORNER_RADIUS}" ry="{CORNER_RADIUS}" '
        f'fill="{hex_colour(BLUE)}"/>\n'
        f'{rects}'
        f'  <path d="M {cx - half_width} {cy} A {half_width} {depth} 0 0 0 {cx + half_width} {cy} Z" '
        f'fill="{hex_colour(WHITE)}"/>\n'
        '</svg>\n')


def in_tile(x, y):
    """(x, y) in grid units inside the rounded tile."""
    r = CORNER_RADIUS
    cx = min(max(x, r), 16 - r)
    cy = min(max(y, r), 16 - r)
    return 0 <= x <= 16 and 0 <= y <= 16 and (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def in_glyph(x, y):
    for left, top, width, height in (BASE, COLUMN):
        if left <= x < left + width and top <= y < top + height:
            return True
    cx, cy, half_width, depth = BOWL
    return y >= cy and ((x - cx) / half_width) ** 2 + ((y - cy) / depth) ** 2 <= 1


def rgba_rows(size):
    """The picture at `size` pixels: rows top down, each pixel (red, green, blue, alpha) with
    straight alpha, anti-aliased from SAMPLES x SAMPLES samples."""
    unit = 16.0 / size
    offsets = [(i + 0.5) / SAMPLES for i in range(SAMPLES)]
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            tile = glyph = 0
            for oy in offsets:
                y = (py + oy) * unit
                for ox in offsets:
                    x = (px + ox) * unit
                    if in_tile(x, y):
                        tile += 1
                        glyph += in_glyph(x, y)
            share = glyph / tile if tile else 0.0
            colour = [round(b + (w - b) * share) for b, w in zip(BLUE, WHITE)]
            row.append((*colour, round(255 * tile / SAMPLES**2)))
        rows.append(row)
    return rows
