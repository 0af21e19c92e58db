#!/usr/bin/env python3
"""Writes a plain placeholder BMP of an exact size and depth (8, 16 or 24 bits)."""
import struct
import sys


def row_bytes(width, depth):
    return ((width * depth + 31) // 32) * 4


def placeholder(path, width, height, depth):
    stride = row_bytes(width, depth)
    palette = b""
    if depth == 8:
        # Entry 0 is the transparent black, entry 1 a mid grey for the art.
        palette = bytes([0, 0, 0, 0, 96, 96, 96, 0]) + bytes(4 * 254)
        row = bytes([1] * width) + bytes(stride - width)
    elif depth == 16:
        grey = (12 << 10) | (12 << 5) | 12
        row = struct.pack("<H", grey) * width + bytes(stride - 2 * width)
    elif depth == 24:
        row = bytes([96, 96, 96] * width) + bytes(stride - 3 * width)
    else:
        sys.exit(f"{path}: depth {depth} is not 8, 16 or 24")
    pixels = row * height
    offset = 14 + 40 + len(palette)
    colours = 256 if depth == 8 else 0
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, depth, 0, len(pixels), 2835, 2835, colours, 0)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    with open(path, "wb") as out:
        out.write(header + info + palette + pixels)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit("usage: placeholder_bitmap.py OUT.bmp WIDTH HEIGHT DEPTH")
    placeholder(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
