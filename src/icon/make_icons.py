#!/usr/bin/env python3
"""Writes the program's icon (icon_picture.py) in the formats its users need; each file's
name says what it gets:
    NAME.svg         the picture as SVG (the Linux theme's scalable icon)
    NAME-SIZE.png    SIZE x SIZE pixels, 8-bit RGBA (the Linux theme, the Qt window layer)
    NAME.ico         16, 32 and 48 pixel images, 32-bit colour with alpha (the Windows .exe)

    make_icons.py FILE...

The Windows .ico is kept in the sources (src/ui/win32/tolvek1s_win32.ico) and made again
after a change of the picture:
    python3 src/icon/make_icons.py src/ui/win32/tolvek1s_win32.ico
"""
import os
import re
import struct
import sys
import zlib

import icon_picture

ICO_SIZES = (16, 32, 48)


def png(size):
    rows = b"".join(b"\x00" + bytes(value for pixel in row for value in pixel)  # filter: none
                    for row in icon_picture.rgba_rows(size))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def ico_image(size):
    """One image as ICO stores it: BITMAPINFOHEADER, BGRA rows bottom up, AND mask."""
    pixels = b"".join(bytes(value for red, green, blue, alpha in row
                            for value in (blue, green, red, alpha))
                      for row in reversed(icon_picture.rgba_rows(size)))
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # alpha decides; the mask shows everything
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    return header + pixels + mask


def ico():
    images = [ico_image(size) for size in ICO_SIZES]
    directory = struct.pack("<HHH", 0, 1, len(ICO_SIZES))
    offset = 6 + 16 * len(ICO_SIZES)
    entries = b""
    for size, data in zip(ICO_SIZES, images):
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(images)


def content(path):
    name = os.path.basename(path)
    if name.endswith(".svg"):
        return icon_picture.svg().encode("utf-8")
    if name.endswith(".ico"):
        return ico()
    sized = re.fullmatch(r".*-([0-9]+)\.png", name)
    if sized:
        return png(int(sized.group(1)))
    sys.exit(f"make_icons.py: {path}: the name must end in .svg, -SIZE.png or .ico")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for path in sys.argv[1:]:
        data = content(path)
        folder = os.path.dirname(path)
        if folder:
            os.makedirs(folder, exist_ok=True)
        with open(path, "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
