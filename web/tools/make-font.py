#!/usr/bin/env python3
"""Turns the Linux console's VGA font into the page's glyph data: the 256 code page 437 glyphs,
8 x 16 pixels, one byte a pixel row (top row first, the leftmost pixel in the high bit), written
as a script that sets vgaFont to the 4,096 bytes in base64.

The font is default8x16 from Debian's console-data package (GPL-2), the IBM VGA text font in
code page 437 order. Its Unicode table is checked against a few glyphs so that another font in
another order is refused rather than drawn.
  web/tools/make-font.py OUT.js [FONT.psf.gz]"""

import base64
import gzip
import struct
import sys

DEFAULT_FONT = "/usr/share/consolefonts/default8x16.psf.gz"

# Code page 437 positions and the characters they must hold.
CP437_CHECKS = {0x01: 0x263A, 0x41: 0x41, 0x80: 0xC7, 0xB0: 0x2591, 0xB3: 0x2502, 0xC4: 0x2500,
                0xC9: 0x2554, 0xDB: 0x2588, 0xDF: 0x2580, 0xE1: 0xDF, 0xFE: 0x25A0}


def read_psf(data):
    """(glyph bytes, height, unicode table or None) of a PSF 1 or 2 font of 256 glyphs 8 wide."""
    if data[:2] == b"\x36\x04":
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        glyphs = data[4:4 + count * height]
        table = None
        if mode & 6:
            table, at = [], 4 + count * height
            for _ in range(count):
                chars = []
                while True:
                    (u,) = struct.unpack_from("<H", data, at)
                    at += 2
                    if u == 0xFFFF:
                        break
                    chars.append(u)
                table.append(chars)
        return glyphs[:256 * height], height, table
    if data[:4] == b"\x72\xb5\x4a\x86":
        _, header, flags, count, size, height, width = struct.unpack_from("<7I", data, 4)
        if width != 8:
            raise SystemExit(f"the font is {width} pixels wide, not 8")
        glyphs = data[header:header + count * size]
        table = None
        if flags & 1:
            text = data[header + count * size:]
            table = []
            for entry in text.split(b"\xff")[:count]:
                table.append([ord(ch) for ch in entry.split(b"\xfe")[0].decode("utf-8", "replace")])
        return glyphs[:256 * size], height, table
    raise SystemExit("not a PSF font")


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    out = sys.argv[1]
    font = sys.argv[2] if len(sys.argv) == 3 else DEFAULT_FONT
    try:
        with open(font, "rb") as f:
            raw = f.read()
    except OSError as e:
        raise SystemExit(f"{font}: {e.strerror} (Debian's console-data package ships it)")
    data = gzip.decompress(raw) if raw[:2] == b"\x1f\x8b" else raw
    glyphs, height, table = read_psf(data)
    if height != 16 or len(glyphs) != 256 * 16:
        raise SystemExit(f"{font}: want 256 glyphs 16 pixels high, found {len(glyphs) // max(1, height)} of {height}")
    if table is not None:
        for code, char in CP437_CHECKS.items():
            if char not in table[code]:
                raise SystemExit(f"{font}: glyph {code:#04x} is not U+{char:04X}: not in code page 437 order")
    with open(out, "w") as f:
        f.write("// The VGA text font's 256 glyphs, 8 x 16, one byte a row: made by web/tools/make-font.py from\n"
                f"// {font.rsplit('/', 1)[-1]} (Debian's console-data, GPL-2).\n")
        f.write(f"const vgaFont = '{base64.b64encode(glyphs).decode()}';\n")


if __name__ == "__main__":
    main()
