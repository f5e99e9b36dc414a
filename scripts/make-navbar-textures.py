#!/usr/bin/env python3
"""Draws the grid-style navigation bar of examples/first-show as RGBA PNG files
(no libraries needed): a nine-cell frame, and the button pictures, a column per
button and a row per state (normal, hover, pressed). The pause button shows
"play" while the show stands and "pause" while it plays: playing.png holds
that look at the same place."""
import math
import struct
import sys
import zlib
from pathlib import Path

CELL = 12          # frame cells are 12 x 12
BUTTON = 32        # buttons are 32 x 32
SAMPLES = 4        # supersampling per side, for smooth edges
ICONS = ("home", "backward", "forward", "play", "exit")
PLAYING = (None, None, None, "pause", None)
STATES = (  # icon colour, disc colour, disc alpha
    ((235, 235, 235), (70, 80, 95), 0.0),
    ((255, 255, 255), (40, 120, 200), 0.85),
    ((255, 220, 120), (25, 80, 150), 0.95),
)


def png(path, width, height, pixel):
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # no filter
        for x in range(width):
            raw += bytes(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                     chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def coverage(inside, x, y):
    """How much of the pixel at (x, y) the shape covers (0 to 1)."""
    hits = 0
    for j in range(SAMPLES):
        for i in range(SAMPLES):
            if inside(x + (i + 0.5) / SAMPLES, y + (j + 0.5) / SAMPLES):
                hits += 1
    return hits / (SAMPLES * SAMPLES)


def triangle(a, b, c):
    def inside(x, y):
        def side(p, q):
            return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
        s1, s2, s3 = side(a, b), side(b, c), side(c, a)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return inside


def box(left, top, right, bottom):
    return lambda x, y: left <= x < right and top <= y < bottom


def union(*shapes):
    return lambda x, y: any(shape(x, y) for shape in shapes)


def icon_shape(name):
    """The icon inside a 32 x 32 button."""
    if name == "home":
        return union(triangle((16, 7), (6, 16), (26, 16)), box(9, 16, 23, 25))
    if name == "backward":
        return union(triangle((20, 8), (20, 24), (8, 16)), box(22, 8, 25, 24))
    if name == "forward":
        return union(triangle((12, 8), (12, 24), (24, 16)), box(7, 8, 10, 24))
    if name == "pause":
        return union(box(10, 8, 14, 24), box(18, 8, 22, 24))
    if name == "play":
        return triangle((11, 8), (11, 24), (24, 16))
    if name == "exit":
        def cross(x, y):
            u, v = x - 16, y - 16
            return max(abs(u), abs(v)) < 8.5 and min(abs(u - v), abs(u + v)) < 2.6
        return cross
    raise ValueError(name)


def button_pixel(name, state, x, y):
    if name is None:
        return (0, 0, 0, 0)
    icon_colour, disc_colour, disc_alpha = STATES[state]
    disc = coverage(lambda px, py: math.hypot(px - 16, py - 16) < 15, x, y) * disc_alpha
    mark = coverage(icon_shape(name), x, y)
    alpha = mark + disc * (1 - mark)
    if alpha <= 0:
        return (0, 0, 0, 0)
    colour = [(icon_colour[i] * mark + disc_colour[i] * disc * (1 - mark)) / alpha for i in range(3)]
    return tuple(int(round(c)) for c in colour) + (int(round(alpha * 255)),)


def frame_pixel(x, y):
    """A dark, slightly transparent panel with rounded corners and a light rim,
    as nine 12 x 12 cells of a 36 x 36 picture."""
    size = 3 * CELL
    cx = min(max(x + 0.5, CELL), size - CELL)
    cy = min(max(y + 0.5, CELL), size - CELL)
    corner = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    radius = CELL - 1
    if corner > radius:
        return (0, 0, 0, 0)
    rim = corner > radius - 1.5
    shade = int(40 + 25 * (1 - (y + 0.5) / size))
    if rim:
        return (170, 185, 205, 230)
    return (shade, shade + 6, shade + 16, 200)


def main(folder):
    out = Path(folder)
    out.mkdir(parents=True, exist_ok=True)
    png(out / "frame.png", 3 * CELL, 3 * CELL, frame_pixel)
    png(out / "buttons.png", BUTTON * len(ICONS), BUTTON * len(STATES),
        lambda x, y: button_pixel(ICONS[x // BUTTON], y // BUTTON, x % BUTTON, y % BUTTON))
    png(out / "playing.png", BUTTON * len(PLAYING), BUTTON * len(STATES),
        lambda x, y: button_pixel(PLAYING[x // BUTTON], y // BUTTON, x % BUTTON, y % BUTTON))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "examples/first-show/NavBar")
