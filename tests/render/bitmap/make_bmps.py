#!/usr/bin/env python3
"""Writes the BMP fixtures of the bitmap tests (data/) and the seed corpus of
the BMP reader's fuzz target (fuzz/corpus/bmp_read/). The colours and pixel
bytes follow TableColor and PixelByte of BmpBuilder.h."""
import os
import struct
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))


def table_color(i):  # (blue, green, red)
    return ((i * 7 + 1) & 0xFF, (255 - i) & 0xFF, (i * 3 + 40) & 0xFF)


def pixel_byte(k):
    return (k * 37 + 11) % 251


def row_bytes(width, bits):
    return ((width * bits + 31) // 32) * 4


def bmp(width, height, bits, core=False, clr_used=0, compression=0, magic=b"BM",
        header_size=None, entries=None, pixel_bytes=None, bf_size=None, off_bits=None):
    table_size = 1 << bits if bits <= 8 else 0
    if entries is None:
        entries = clr_used if (clr_used and not core) else table_size
    if pixel_bytes is None:
        pixel_bytes = row_bytes(width, bits) * abs(height)
    if core:
        header = struct.pack("<IHHHH", 12, width & 0xFFFF, height & 0xFFFF, 1, bits)
        table = b"".join(bytes(table_color(i)) for i in range(entries))
    else:
        header = struct.pack("<IiiHHIIiiII", header_size or 40, width, height, 1, bits,
                             compression, 0, 0, 0, clr_used, 0)
        table = b"".join(bytes(table_color(i)) + b"\0" for i in range(entries))
    offset = 14 + len(header) + len(table)
    pixels = bytes(pixel_byte(k) for k in range(pixel_bytes))
    size = offset + len(pixels)
    head = magic + struct.pack("<IHHI", size if bf_size is None else bf_size, 0, 0,
                               offset if off_bits is None else off_bits)
    return head + header + table + pixels


def writer_layout(width, height):
    """The layout of CDIB::WriteTo: 8-bit, grey table of 256 entries, data at 1078."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, 0, 0, 0, 0, 0)
    table = b"".join(bytes((i, i, i, 0)) for i in range(256))
    pixels = bytes(pixel_byte(k) for k in range(row_bytes(width, 8) * height))
    return b"BM" + struct.pack("<IHHI", 1078 + len(pixels), 0, 0, 1078) + header + table + pixels


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    data = os.path.join(ROOT, "tests", "render", "bitmap", "data")
    pattern = bmp(5, 3, 8)
    write(os.path.join(data, "pattern.bmp"), pattern)
    write(os.path.join(data, "truncated.bmp"), pattern[:14 + 40 + 1024 + 10])

    corpus = os.path.join(ROOT, "fuzz", "corpus", "bmp_read")
    seeds = {
        "info_1bit.bmp": bmp(9, 2, 1),
        "info_4bit_five_colours.bmp": bmp(5, 3, 4, clr_used=5),
        "info_8bit_sixteen_colours.bmp": bmp(5, 3, 8, clr_used=16),
        "info_16bit.bmp": bmp(3, 2, 16),
        "info_24bit.bmp": bmp(3, 2, 24),
        "info_32bit.bmp": bmp(3, 2, 32),
        "core_1bit_tiny.bmp": bmp(1, 1, 1, core=True),
        "core_4bit.bmp": bmp(7, 3, 4, core=True),
        "core_24bit.bmp": bmp(3, 2, 24, core=True),
        "writer_8bit.bmp": writer_layout(4, 2),
        "broken_not_bm.bmp": bmp(3, 2, 24, magic=b"BA"),
        "broken_rle8.bmp": bmp(4, 2, 8, clr_used=4, compression=1),
        "broken_bitfields.bmp": bmp(3, 2, 16, compression=3),
        "broken_short_pixels.bmp": bmp(5, 3, 4, clr_used=2, pixel_bytes=7),
        "broken_huge.bmp": bmp(100000, 100000, 24, pixel_bytes=12, bf_size=0xFFFFFFFF),
        "broken_offset.bmp": bmp(3, 2, 24, off_bits=0x7FFFFFF0),
        "broken_header_108.bmp": bmp(3, 2, 24, header_size=108),
        "broken_top_down.bmp": bmp(3, -2, 24),
        "broken_300_colours.bmp": bmp(2, 2, 24, clr_used=300),
        "broken_zero_width_rows.bmp": bmp(0, 1560281089, 24),
    }
    for name, seed in seeds.items():
        write(os.path.join(corpus, name), seed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
