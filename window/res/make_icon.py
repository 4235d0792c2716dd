#!/usr/bin/env python3
"""Draws the program's icon: a page with checksum lines and a green check mark.

Writes zavrik.ico beside this script: two 16-colour images, 32 x 32 (744 bytes)
and 16 x 16 (296 bytes), each a BITMAPINFOHEADER, a 16-entry palette, the 4-bit
image and the 1-bit mask. Run it again after changing a picture.
"""
import os
import struct

# The standard 16-colour palette, as (blue, green, red, 0).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
# Picture characters -> palette index; '.' is transparent.
COLOURS = {'K': 0, 'g': 2, 'b': 4, 'S': 7, 'D': 8, 'G': 10, 'W': 15, 'B': 12}

ICON_16 = [
    "................",
    ".KKKKKKKKK......",
    ".KWWWWWWWKK.....",
    ".KWbbbWWWKWK....",
    ".KWWWWWWWKKKK...",
    ".KWbbbbWWWWWK...",
    ".KWWWWWWWWWWK..G",
    ".KWbbbbbWWWWK.GG",
    ".KWWWWWWWWWWKGGg",
    ".KWbbbWWWWWGGGg.",
    ".KWWWWWWGWGGGg..",
    ".KWbbbbWGGGGg...",
    ".KWWWWWWWGGg....",
    ".KWWWWWWWWgWK...",
    ".KKKKKKKKKKKK...",
    "................",
]

ICON_32 = [
    "................................",
    "................................",
    "...KKKKKKKKKKKKKKKKKK...........",
    "...KWWWWWWWWWWWWWWWWKK..........",
    "...KWWWWWWWWWWWWWWWWKWK.........",
    "...KWWWWWWWWWWWWWWWWKWWK........",
    "...KWWbbbbbbWWWWWWWWKWWWK.......",
    "...KWWWWWWWWWWWWWWWWKKKKKK......",
    "...KWWbbbbbbbbbWWWWWWWWWWK......",
    "...KWWWWWWWWWWWWWWWWWWWWWK......",
    "...KWWbbbbbbbbWWWWWWWWWWWK......",
    "...KWWWWWWWWWWWWWWWWWWWWWK......",
    "...KWWbbbbbbbbbbbWWWWWWWWK....GG",
    "...KWWWWWWWWWWWWWWWWWWWWWK...GGG",
    "...KWWbbbbbbbWWWWWWWWWWWWK..GGGg",
    "...KWWWWWWWWWWWWWWWWWWWWWK.GGGg.",
    "...KWWbbbbbbbbbbWWWWWWWWWKGGGg..",
    "...KWWWWWWWWWWWWWWWWWWWWGGGGg...",
    "...KWWbbbbbbbbbWWWWWWWWGGGGg....",
    "...KWWWWWWWWWWWGWWWWWWGGGGgK....",
    "...KWWbbbbbbWWGGGWWWWGGGGgWK....",
    "...KWWWWWWWWWWGGGGWWGGGGgWWK....",
    "...KWWbbbbbbbWWGGGGGGGGgWWWK....",
    "...KWWWWWWWWWWWWGGGGGGgWWWWK....",
    "...KWWbbbbbbbbWWWGGGGgWWWWWK....",
    "...KWWWWWWWWWWWWWWGGgWWWWWWK....",
    "...KWWWWWWWWWWWWWWWgWWWWWWWK....",
    "...KWWWWWWWWWWWWWWWWWWWWWWWK....",
    "...KKKKKKKKKKKKKKKKKKKKKKKKK....",
    "................................",
    "................................",
    "................................",
]


def row_bytes(bits_per_pixel, width):
    return ((width * bits_per_pixel + 31) // 32) * 4


def image(picture):
    size = len(picture)
    assert all(len(row) == size for row in picture), "picture must be square"
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
    colour, mask = b'', b''
    for row in reversed(picture):  # bottom-up rows
        indices = [COLOURS.get(c, 0) for c in row]
        line = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, size, 2))
        colour += line.ljust(row_bytes(4, size), b'\0')
        bits = 0
        for i, c in enumerate(row):
            if c == '.':
                bits |= 1 << (size - 1 - i)
        mask += bits.to_bytes(size // 8, 'big').ljust(row_bytes(1, size), b'\0')
    return header + palette + colour + mask


def icon_file(pictures):
    images = [image(p) for p in pictures]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for picture, data in zip(pictures, images):
        size = len(picture)
        out += struct.pack('<BBBBHHII', size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    return out + b''.join(images)


def main():
    data = icon_file([ICON_32, ICON_16])
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'zavrik.ico')
    with open(path, 'wb') as f:
        f.write(data)


if __name__ == '__main__':
    main()
