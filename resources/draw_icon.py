#!/usr/bin/env python3
"""Draws the program's icon, zotra.png: a small camera with a downward arrow (pictures leaving
the camera). Standard library only, so the icon can be redrawn anywhere."""
import struct
import sys
import zlib

SIZE = 32


def draw():
    px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]

    def fill(x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                px[y][x] = colour

    def disc(cx, cy, r, colour):
        for y in range(SIZE):
            for x in range(SIZE):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    px[y][x] = colour

    body = (52, 64, 84, 255)
    edge = (20, 24, 32, 255)
    fill(2, 7, 30, 25, edge)
    fill(3, 8, 29, 24, body)
    fill(9, 4, 17, 8, edge)       # viewfinder hump
    fill(10, 5, 16, 8, body)
    fill(23, 10, 27, 12, (250, 200, 60, 255))  # flash
    disc(16, 16, 7, edge)
    disc(16, 16, 6, (180, 190, 205, 255))
    disc(16, 16, 4, (40, 90, 170, 255))
    disc(14.5, 14.5, 1.5, (230, 240, 255, 255))
    arrow = (40, 170, 60, 255)
    fill(25, 24, 29, 29, arrow)
    for i in range(4):
        fill(23 + i, 28 + i, 31 - i, 29 + i, arrow)
    return px


def png(px):
    raw = b"".join(b"\0" + b"".join(struct.pack("4B", *p) for p in row) for row in px)

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "zotra.png"
    with open(out, "wb") as f:
        f.write(png(draw()))
