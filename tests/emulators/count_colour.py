#!/usr/bin/env python3
"""Counts the pixels of one colour in an X window dump (xwd -silent).

usage: count_colour.py DUMP RRGGBB...   prints one count per colour
Only the true-colour dumps an Xvfb screen of depth 24 gives are read.
"""
import struct
import sys


def pixels(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = struct.unpack(">25I", data[:100])
    (header_size, _version, _format, _depth, width, height, _xoff, byte_order, _unit, _bit_order, _pad,
     bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask, _bits_rgb, _entries,
     ncolors) = fields[:20]
    if bits_per_pixel != 32:
        raise SystemExit(f"{path}: {bits_per_pixel} bits per pixel, 32 expected")
    start = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [(red_mask, shift(red_mask)), (green_mask, shift(green_mask)), (blue_mask, shift(blue_mask))]
    for row in range(height):
        line = data[start + row * bytes_per_line: start + row * bytes_per_line + width * 4]
        for (value,) in struct.iter_unpack(order + "I", line):
            yield tuple((value & mask) >> s for mask, s in shifts)


def main():
    wanted = [tuple(int(c[i:i + 2], 16) for i in (0, 2, 4)) for c in sys.argv[2:]]
    counts = dict.fromkeys(wanted, 0)
    for p in pixels(sys.argv[1]):
        if p in counts:
            counts[p] += 1
    print(" ".join(str(counts[w]) for w in wanted))


main()
