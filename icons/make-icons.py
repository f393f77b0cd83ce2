#!/usr/bin/env python3
"""Draws Zarnip's icon, the title card's subway car beside its three-lamp signal, in the VGA
colours of the console, as one 16 x 16 grid of cells, and writes it out as zarnip.svg and as
PNGs of 16 to 512 pixels (each cell a square of whole pixels, so every size stays sharp); and
maskable-512.png for the web page's manifest, the grid in the middle of a black square, inside
the circle a launcher may cut any icon to.

    icons/make-icons.py            writes the icons into icons/
    icons/make-icons.py --check    fails unless the files in icons/ are what it would write
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (16, 32, 48, 64, 128, 192, 256, 512)
# The maskable icon: its size, and the grid's inside it (the cut keeps the middle 80%).
MASKABLE, MASKABLE_GRID = 512, 320

# The console's colours: the car's outline light green (10), its body green (2) with the white
# title (15), its lights yellow (14); the signal's lamps red (4), brown (6) and green (2).
COLOURS = {
    "K": (0x00, 0x00, 0x00),
    "G": (0x00, 0xAA, 0x00),
    "L": (0x55, 0xFF, 0x55),
    "W": (0xFF, 0xFF, 0xFF),
    "Y": (0xFF, 0xFF, 0x55),
    "R": (0xAA, 0x00, 0x00),
    "B": (0xAA, 0x55, 0x00),
}
# "." is transparent: the corners, which round the black screen.
GRID = [
    ".KKKKKKKKKKKKKK.",
    "KKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    "KKKLLLLLLLLLKRRK",
    "KKLKKKKKKKLLKRRK",
    "KLKKKKKKKLYLKKKK",
    "KGGGGGGGGYLKKBBK",
    "KGWWWWGGGKLKKBBK",
    "KGGGGGGGGYKKKKKK",
    "KGGGGGGGGLKKKGGK",
    "KGGGGGGGGKKKKGGK",
    "KKKLKKKKLKKKKKKK",
    "KKLKLKKLKLKKKKKK",
    "KKKLKKKKLKKKKKKK",
    "KKKKKKKKKKKKKKKK",
    ".KKKKKKKKKKKKKK.",
]


def svg():
    """The grid as an SVG of one square per cell, drawn on crisp edges."""
    cells = []
    for y, row in enumerate(GRID):
        for x, cell in enumerate(row):
            if cell != ".":
                cells.append('  <rect x="%d" y="%d" width="1" height="1" fill="#%02x%02x%02x"/>'
                             % ((x, y) + COLOURS[cell]))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 16 16"'
            ' shape-rendering="crispEdges">\n'
            '  <title>Zarnip</title>\n' + "\n".join(cells) + "\n</svg>\n").encode()


def png(size, grid_size=None):
    """The grid as an RGBA PNG of size x size pixels; with grid_size, the grid that size in the
    middle of a black square, its corners black too."""
    grid_size = grid_size or size
    scale = grid_size // len(GRID)
    margin = (size - grid_size) // 2
    black = bytes(COLOURS["K"] + (255,))
    clear = black if margin else bytes(4)
    rows = [b"\0" + black * size] * margin
    for row in GRID:
        line = b"".join(bytes(COLOURS[c] + (255,)) if c != "." else clear for c in row)
        line = b"".join(line[i:i + 4] * scale for i in range(0, len(line), 4))
        rows.extend([b"\0" + black * margin + line + black * margin] * scale)
    rows += [b"\0" + black * size] * margin

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def files():
    yield "zarnip.svg", svg()
    for size in SIZES:
        yield "zarnip-%d.png" % size, png(size)
    yield "maskable-%d.png" % MASKABLE, png(MASKABLE, MASKABLE_GRID)


def main():
    check = sys.argv[1:] == ["--check"]
    stale = []
    for name, data in files():
        path = os.path.join(HERE, name)
        if check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append(name)
        else:
            with open(path, "wb") as f:
                f.write(data)
    drawn = {name for name, _ in files()}
    stale += sorted(name for name in os.listdir(HERE)
                    if name.startswith("zarnip") and name not in drawn)  # the install takes them all
    if stale:
        print("not what icons/make-icons.py draws (run it, and remove what it does not draw): "
              + " ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
