#!/usr/bin/env python3
"""Draws the card logo of the checkout dialog, bitmap resource 1142: 150 x 34 pixels, the words
"Orvane Secure" in a small pixel font on black. The dialog paints it with black as the transparent
colour, so no drawn pixel is pure black.

  python3 res/make_checkout_logo.py [OUTPUT]     (default: res/checkout_logo.bmp)

Writes a 24-bit uncompressed BMP; the same input always gives the same bytes."""

import struct
import sys
from pathlib import Path

WIDTH, HEIGHT = 150, 34
SCALE = 2           # each font pixel is 2 x 2 screen pixels
GAP = 1             # font pixels between letters
SPACE = 4           # font pixels of a space

WHITE = (250, 250, 250)
GREEN = (40, 200, 110)
DARK_GREEN = (20, 110, 60)

# 5 x 7 glyphs of the letters the logo needs ('#' drawn, '.' not).
GLYPHS = {
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "r": [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
    "v": [".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "n": [".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "c": [".....", ".....", ".###.", "#....", "#....", "#...#", ".###."],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
}


def text_width(text):
    """Width in font pixels."""
    width = 0
    for i, ch in enumerate(text):
        width += SPACE if ch == " " else len(GLYPHS[ch][0])
        if i + 1 < len(text) and ch != " " and text[i + 1] != " ":
            width += GAP
    return width


def draw(pixels, text, x, y, colours):
    """Draws text with its top-left corner at (x, y); colours[i] is the colour of word i."""
    word = 0
    for i, ch in enumerate(text):
        if ch == " ":
            x += SPACE * SCALE
            word += 1
            continue
        glyph = GLYPHS[ch]
        for row, line in enumerate(glyph):
            for col, cell in enumerate(line):
                if cell == "#":
                    for dy in range(SCALE):
                        for dx in range(SCALE):
                            pixels[y + row * SCALE + dy][x + col * SCALE + dx] = colours[word]
        x += len(glyph[0]) * SCALE
        if i + 1 < len(text) and text[i + 1] != " ":
            x += GAP * SCALE


def logo():
    pixels = [[(0, 0, 0)] * WIDTH for _ in range(HEIGHT)]
    text = "Orvane Secure"
    width = text_width(text) * SCALE
    assert width <= WIDTH, width
    x = (WIDTH - width) // 2
    y = 7
    draw(pixels, text, x, y, [WHITE, GREEN])
    # A rule under the words.
    for col in range(x, x + width):
        for row in (y + 7 * SCALE + 4, y + 7 * SCALE + 5):
            pixels[row][col] = DARK_GREEN
    return pixels


def bmp(pixels):
    """A bottom-up 24-bit BMP; rows padded to 4 bytes, colours stored blue, green, red."""
    height, width = len(pixels), len(pixels[0])
    stride = (width * 3 + 3) & ~3
    rows = []
    for row in reversed(pixels):
        data = b"".join(bytes((b, g, r)) for r, g, b in row)
        rows.append(data + b"\0" * (stride - len(data)))
    image = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    offset = 14 + len(info)
    header = struct.pack("<2sIHHI", b"BM", offset + len(image), 0, 0, offset)
    return header + info + image


def main(argv):
    out = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parent / "checkout_logo.bmp"
    out.write_bytes(bmp(logo()))
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
