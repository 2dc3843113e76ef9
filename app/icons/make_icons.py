#!/usr/bin/env python3
"""Draws Zorvel's icons and toolbar strip and writes them as PNG files.

Standard library only. The toolbar buttons are pixel art (16 x 15, in the
order of the toolbar); the application and document icons are drawn from
simple shapes: grey density strips like the ones the viewer shows.
The scalable icon (zorvel.svg) draws the same strips as vertical gradients.
Run from this folder: python3 make_icons.py
"""
import math
import struct
import zlib

PALETTE = {
    '.': (0, 0, 0, 0),
    'k': (0, 0, 0, 255),
    'w': (255, 255, 255, 255),
    'g': (192, 192, 192, 255),
    'd': (128, 128, 128, 255),
    'y': (255, 255, 0, 255),
    'o': (128, 128, 0, 255),
    'b': (0, 0, 128, 255),
    'c': (0, 128, 128, 255),
    'r': (128, 0, 0, 255),
    'R': (255, 0, 0, 255),
}

# Toolbar buttons, 16 x 15 each: New, Open, Save, Cut, Copy, Paste, Print, About.
BUTTONS = [
    [  # New: a blank page with a folded corner
        "................",
        "...kkkkkkk......",
        "...kwwwwwkk.....",
        "...kwwwwwkwk....",
        "...kwwwwwkkkk...",
        "...kwwwwwwwwk...",
        "...kwwwwwwwwk...",
        "...kwwwwwwwwk...",
        "...kwwwwwwwwk...",
        "...kwwwwwwwwk...",
        "...kwwwwwwwwk...",
        "...kwwwwwwwwk...",
        "...kwwwwwwwwk...",
        "...kkkkkkkkkk...",
        "................",
    ],
    [  # Open: an open folder
        "................",
        "...........kkk..",
        "..........k...k.",
        "..............k.",
        ".kkk.........k..",
        "kyyykkkkkkk.....",
        "kywyyyyyyyk.....",
        "kwyykkkkkkkkkk..",
        "kywkooooooooook.",
        "kwkooooooooook..",
        "kkooooooooook...",
        "kkkkkkkkkkkk....",
        "................",
        "................",
        "................",
    ],
    [  # Save: a floppy disk
        "................",
        ".kkkkkkkkkkkkkk.",
        ".kckwwwwwwwwkck.",
        ".kckwwwwwwwwkck.",
        ".kckwwwwwwwwkck.",
        ".kckwwwwwwwwkck.",
        ".kcckkkkkkkkcck.",
        ".kcccccccccccck.",
        ".kcckkkkkkkkkck.",
        ".kcckkkkggkkkck.",
        ".kcckkkkggkkkck.",
        ".kcckkkkggkkkck.",
        "..kkkkkkkkkkkkk.",
        "................",
        "................",
    ],
    [  # Cut: scissors
        "................",
        "....k.....k.....",
        "....k.....k.....",
        "....k.....k.....",
        "....kk...kk.....",
        ".....k...k......",
        ".....kk.kk......",
        "......kkk.......",
        ".......k........",
        "......bkb.......",
        "....bbb.bbb.....",
        "...b..b.b..b....",
        "...b..b.b..b....",
        "...b..b.b..b....",
        "....bb...bb.....",
    ],
    [  # Copy: two pages
        "................",
        "kkkkkk..........",
        "kwwwwkk.........",
        "kwkkwkwk........",
        "kwwwwkkkkkkk....",
        "kwkkkkwwwwkkk...",
        "kwwwwkwkkwkwkk..",
        "kwkkkkwwwwkkkk..",
        "kwwwwkwkkkkkwk..",
        "kkkkkkwwwwwwwk..",
        "......wkkkkkwk..",
        "......kwwwwwwk..",
        "......kkkkkkkk..",
        "................",
        "................",
    ],
    [  # Paste: a clipboard with a page
        "................",
        "....kkkk........",
        ".kkkkyykkkk.....",
        "kooky..ykook....",
        "kokkkkkkkkok....",
        "kokwwwwwkkok....",
        "kokwkkkwwkok....",
        "kokwwwwwkkkkkk..",
        "kokwkkkkwwwwkk..",
        "kokwwwwkwkkwkwk.",
        "kokkkkkkwwwwkkk.",
        "kooooookwkkkkwk.",
        ".kkkkkkkwwwwwwk.",
        "........kkkkkkk.",
        "................",
    ],
    [  # Print: a printer with a page
        "................",
        "....kkkkkkkkk...",
        "....kwwwwwwwk...",
        "....kwkkkkkwk...",
        "....kwwwwwwwk...",
        "..kkkkkkkkkkkkk.",
        ".kgggggggggggkgk",
        ".kkkkkkkkkkkkkgk",
        ".kggggggggyyggkk",
        ".kggggggggggggkk",
        ".kkkkkkkkkkkkkk.",
        "..kgggggggggkk..",
        "...kkkkkkkkkk...",
        "................",
        "................",
    ],
    [  # About: a question mark in a speech balloon
        "................",
        "...kkkkkkkkkk...",
        "..kwwwwwwwwwwk..",
        ".kwwwbbbbbwwwwk.",
        ".kwwbbwwwbbwwwk.",
        ".kwwwwwwwbbwwwk.",
        ".kwwwwwwbbwwwwk.",
        ".kwwwwwbbwwwwwk.",
        ".kwwwwwbbwwwwwk.",
        ".kwwwwwwwwwwwwk.",
        "..kwwwwbbwwwwk..",
        "...kkwwwwwkkk...",
        ".....kwwkk......",
        "......kk........",
        "................",
    ],
]


def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a)."""
    raw = b''.join(b'\x00' + b''.join(bytes(p) for p in row) for row in pixels)

    def chunk(tag, data):
        body = tag + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


def toolbar_strip():
    rows = []
    for y in range(15):
        row = []
        for art in BUTTONS:
            assert len(art) == 15 and all(len(line) == 16 for line in art)
            row.extend(PALETTE[ch] for ch in art[y])
        rows.append(row)
    write_png('toolbar.png', 16 * len(BUTTONS), 15, rows)


def density(x, y, size):
    """Grey level of the app icon at (x, y): three groups of strips, each
    strip a mixture of two bumps, like a state image of the viewer."""
    band = size // 3
    group = min(y // band, 2)
    strip = x * 8 // size
    centre = (0.3 + 0.1 * ((strip * 7 + group * 3) % 5)) * band
    spread = band * (0.12 + 0.03 * (strip % 3))
    yy = y - group * band
    v = math.exp(-((yy - centre) ** 2) / (2 * spread * spread))
    v += 0.6 * math.exp(-((yy - band * 0.8) ** 2) / (2 * spread * spread * 0.5))
    return min(1.0, v)


def app_icon(size):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            if x in (0, size - 1) or y in (0, size - 1):
                row.append((40, 40, 90, 255))
                continue
            band = size // 3
            if size >= 32 and (y % band == 0):
                row.append((40, 40, 90, 255))
                continue
            g = int(255 * density(x, y, size))
            row.append((g, g, g, 255))
        rows.append(row)
    write_png('zorvel-%d.png' % size, size, size, rows)


def doc_icon(size):
    fold = size // 4
    left, right = size // 8, size - size // 8 - 1
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            inside = left <= x <= right
            cut = x > right - fold + y
            if not inside or cut:
                row.append((0, 0, 0, 0))
            elif x in (left, right) or y in (0, size - 1) or x == right - fold + y:
                row.append((0, 0, 0, 255))
            elif x > right - fold and y < fold:
                row.append((192, 192, 192, 255))
            elif y > size // 3 and y < size - 2 and left + 1 < x < right - 1:
                g = int(200 * density(x - left, y - size // 3, size - size // 3)) + 30
                row.append((g, g, g, 255))
            else:
                row.append((255, 255, 255, 255))
        rows.append(row)
    write_png('zorvel-doc-%d.png' % size, size, size, rows)


def svg_icon(size=256, samples=24):
    """The application icon as SVG: the frame, the band lines and each
    strip of each band as a rectangle with a vertical grey gradient sampled
    from the same densities as the PNG icons."""
    band = size // 3
    strip = size / 8
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
           % (size, size, size, size),
           '<defs>']
    rects = []
    for group in range(3):
        top = group * band
        height = band if group < 2 else size - top
        for s in range(8):
            x = int(s * strip + strip / 2)
            gid = 'g%d_%d' % (group, s)
            out.append('<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1">' % gid)
            for i in range(samples + 1):
                y = min(size - 1, top + int(i * (height - 1) / samples))
                g = int(255 * density(x, y, size))
                out.append('<stop offset="%.3f" stop-color="#%02x%02x%02x"/>' % (i / samples, g, g, g))
            out.append('</linearGradient>')
            rects.append('<rect x="%.2f" y="%d" width="%.2f" height="%d" fill="url(#%s)"/>'
                         % (s * strip, top, strip, height, gid))
    out.append('</defs>')
    out.extend(rects)
    for group in (1, 2):
        out.append('<rect x="0" y="%d" width="%d" height="%d" fill="#28285a"/>' % (group * band - 2, size, 4))
    out.append('<rect x="4" y="4" width="%d" height="%d" fill="none" stroke="#28285a" stroke-width="8"/>'
               % (size - 8, size - 8))
    out.append('</svg>')
    with open('zorvel.svg', 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    toolbar_strip()
    for s in (16, 32, 48, 64, 128, 256):
        app_icon(s)
    for s in (16, 32, 48, 64, 128, 256):
        doc_icon(s)
    svg_icon()
