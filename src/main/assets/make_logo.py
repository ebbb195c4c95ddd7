#!/usr/bin/env python3
"""Draws the launcher logo (1200 x 364 RGBA PNG): the letters BRX in block
strokes with a speed streak, on a clear background. Run once; the PNG is
kept beside this script."""
import struct, sys, zlib

W, H = 1200, 364

# Letters as strokes on a 5 x 7 grid, one cell = 40 px, each letter 240 px apart.
GLYPHS = {
    "B": ["1111.", "1...1", "1...1", "1111.", "1...1", "1...1", "1111."],
    "R": ["1111.", "1...1", "1...1", "1111.", "1.1..", "1..1.", "1...1"],
    "X": ["1...1", "1...1", ".1.1.", "..1..", ".1.1.", "1...1", "1...1"],
}
CELL, LEFT, TOP = 40, 250, 42

def inside_letter(x, y):
    for i, ch in enumerate("BRX"):
        gx = (x - LEFT - i * 240) // CELL
        gy = (y - TOP) // CELL
        if 0 <= gx < 5 and 0 <= gy < 7 and GLYPHS[ch][gy][gx] == "1":
            return True
    return False

def pixel(x, y):
    if inside_letter(x, y):
        t = (y - TOP) / (7 * CELL)
        return int(250 - 30 * t), int(90 + 120 * t), int(50 + 20 * t), 255
    # A slanted streak behind the letters.
    if 300 <= y + (x - 600) * 0.12 < 330 and 80 < x < 1120:
        fade = min(1.0, (x - 80) / 300)
        return 70, 200, 240, int(230 * fade)
    return 0, 0, 0, 0

rows = bytearray()
for y in range(H):
    rows.append(0)
    for x in range(W):
        rows.extend(pixel(x, y))

def chunk(kind, data):
    c = kind + data
    return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
open(sys.argv[1] if len(sys.argv) > 1 else "logo.png", "wb").write(png)
