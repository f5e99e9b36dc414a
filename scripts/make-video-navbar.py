#!/usr/bin/env python3
"""Draws the textures of the example video-style navigation bar as RGBA PNG files
(standard library only) and writes its NavBar.ini.

The bar: a rounded dark background, a strip of button pictures (backward, play, pause,
forward, exit, sound, sound off) in three states, a track line with its slider, and a strip
of digits (0 to 9 and the colon) in a seven-segment style."""
import math
import struct
import sys
import zlib
from pathlib import Path

SUPERSAMPLE = 4

# Design sizes of the bar, in pixels at scale 1 (written to NavBar.ini).
BAR = (640, 48)
BUTTON = (36, 36)
DIGIT = (12, 20)
TRACK_HEIGHT = 8
BACK_SIZE = (96, 48)
BACK_END = 16
LINE_SIZE = (32, 8)
LINE_END = 4
SLIDER_SIZE = (14, 24)
# The strip's order, which the player's video-style bar expects.
ICONS = ("backward", "play", "pause", "forward", "exit", "sound", "mute")
DIGIT_GLYPHS = "0123456789:"


def png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), each 0..255."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)  # filter: none
        for x in range(width):
            raw += bytes(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                     chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def clamp(v):
    return max(0, min(255, int(round(v))))


def coverage(inside, x, y):
    """The part of pixel (x, y) for which inside(u, v) holds, u and v in pixels."""
    hits = 0
    for j in range(SUPERSAMPLE):
        for i in range(SUPERSAMPLE):
            if inside(x + (i + 0.5) / SUPERSAMPLE, y + (j + 0.5) / SUPERSAMPLE):
                hits += 1
    return hits / (SUPERSAMPLE * SUPERSAMPLE)


def rounded_rect(left, top, right, bottom, radius):
    def inside(u, v):
        if not (left <= u <= right and top <= v <= bottom):
            return False
        cx = min(max(u, left + radius), right - radius)
        cy = min(max(v, top + radius), bottom - radius)
        return (u - cx) ** 2 + (v - cy) ** 2 <= radius * radius
    return inside


def polygon(points):
    def inside(u, v):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > v) != (yj > v) and u < (xj - xi) * (v - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def union(*shapes):
    return lambda u, v: any(s(u, v) for s in shapes)


def minus(shape, hole):
    return lambda u, v: shape(u, v) and not hole(u, v)


def ring(cx, cy, outer, inner, start, end):
    """The part of a ring between the angles start and end (degrees, 0 to the right)."""
    def inside(u, v):
        d = math.hypot(u - cx, v - cy)
        a = math.degrees(math.atan2(v - cy, u - cx))
        return inner <= d <= outer and start <= a <= end
    return inside


def thick_line(x0, y0, x1, y1, width):
    dx, dy = x1 - x0, y1 - y0
    length = math.hypot(dx, dy)
    nx, ny = -dy / length * width / 2, dx / length * width / 2
    return polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)])


def icon_shape(name, s):
    """The icon in a cell of side s."""
    c = s / 2
    if name == "play":
        return polygon([(s * 0.36, s * 0.27), (s * 0.74, c), (s * 0.36, s * 0.73)])
    if name == "pause":
        return union(rounded_rect(s * 0.32, s * 0.28, s * 0.45, s * 0.72, 1),
                     rounded_rect(s * 0.55, s * 0.28, s * 0.68, s * 0.72, 1))
    if name in ("backward", "forward"):
        shape = union(rounded_rect(s * 0.26, s * 0.30, s * 0.34, s * 0.70, 1),
                      polygon([(s * 0.36, c), (s * 0.55, s * 0.30), (s * 0.55, s * 0.70)]),
                      polygon([(s * 0.53, c), (s * 0.72, s * 0.30), (s * 0.72, s * 0.70)]))
        if name == "forward":
            return lambda u, v: shape(s - u, v)
        return shape
    if name == "exit":
        return union(thick_line(s * 0.32, s * 0.32, s * 0.68, s * 0.68, s * 0.09),
                     thick_line(s * 0.68, s * 0.32, s * 0.32, s * 0.68, s * 0.09))
    speaker = union(rounded_rect(s * 0.22, s * 0.40, s * 0.34, s * 0.60, 1),
                    polygon([(s * 0.30, s * 0.40), (s * 0.48, s * 0.26), (s * 0.48, s * 0.74),
                             (s * 0.30, s * 0.60)]))
    if name == "sound":
        return union(speaker, ring(s * 0.48, c, s * 0.16, s * 0.11, -50, 50),
                     ring(s * 0.48, c, s * 0.26, s * 0.21, -50, 50))
    return union(speaker, thick_line(s * 0.56, s * 0.40, s * 0.76, s * 0.60, s * 0.06),
                 thick_line(s * 0.76, s * 0.40, s * 0.56, s * 0.60, s * 0.06))


STATES = {
    # state: icon colour, disc colour and alpha, shift of the icon in pixels
    "normal": ((208, 210, 220), None, 0),
    "hover": ((255, 255, 255), ((255, 255, 255), 56), 0),
    "click": ((255, 170, 60), ((0, 0, 0), 90), 1),
}


def button_strip(path, state):
    w, h = BUTTON
    colour, disc, shift = STATES[state]
    shapes = [icon_shape(name, w) for name in ICONS]
    circle = rounded_rect(2, 2, w - 2, h - 2, (w - 4) / 2)

    def pixel(x, y):
        cell, u = divmod(x, w)
        icon = coverage(lambda a, b: shapes[cell](a - shift, b - shift), u, y)
        back = coverage(circle, u, y) if disc else 0.0
        back_alpha = back * (disc[1] if disc else 0) / 255
        alpha = icon + back_alpha * (1 - icon)
        if alpha <= 0:
            return (0, 0, 0, 0)
        rgb = [(colour[k] * icon + (disc[0][k] if disc else 0) * back_alpha * (1 - icon)) / alpha
               for k in range(3)]
        return (clamp(rgb[0]), clamp(rgb[1]), clamp(rgb[2]), clamp(alpha * 255))

    png(path, w * len(ICONS), h, pixel)


def background(path):
    w, h = BACK_SIZE
    body = rounded_rect(0, 0, w, h, 14)
    inner = rounded_rect(1, 1, w - 1, h - 1, 13)

    def pixel(x, y):
        a = coverage(body, x, y)
        edge = a - coverage(inner, x, y)
        t = y / (h - 1)
        base = (58 - 36 * t, 58 - 36 * t, 70 - 42 * t)
        rgb = [base[k] * (1 - edge) + 120 * edge for k in range(3)]
        return (clamp(rgb[0]), clamp(rgb[1]), clamp(rgb[2]), clamp(a * 225))

    png(path, w, h, pixel)


def track_line(path):
    w, h = LINE_SIZE
    shape = rounded_rect(0, 0, w, h, h / 2)

    def pixel(x, y):
        a = coverage(shape, x, y)
        shade = 150 - 50 * (y / (h - 1))
        return (clamp(shade), clamp(shade), clamp(shade + 14), clamp(a * 255))

    png(path, w, h, pixel)


def slider(path):
    w, h = SLIDER_SIZE
    shape = rounded_rect(0.5, 0.5, w - 0.5, h - 0.5, 4)
    inner = rounded_rect(1.5, 1.5, w - 1.5, h - 1.5, 3)

    def pixel(x, y):
        a = coverage(shape, x, y)
        edge = a - coverage(inner, x, y)
        t = y / (h - 1)
        face = 250 - 50 * t
        rgb = [face * (1 - edge) + 90 * edge] * 3
        return (clamp(rgb[0]), clamp(rgb[1]), clamp(rgb[2] + 4), clamp(a * 255))

    png(path, w, h, pixel)


# Segments a to g of a seven-segment digit.
SEGMENTS = {
    "0": "abcdef", "1": "bc", "2": "abged", "3": "abgcd", "4": "fgbc",
    "5": "afgcd", "6": "afgedc", "7": "abc", "8": "abcdefg", "9": "abcdfg",
}


def digit_shape(glyph, w, h):
    t = 2.0  # segment thickness
    l, r, top, mid, bottom = 2.0, w - 2.0, 2.0, h / 2, h - 2.0
    bars = {
        "a": (l + 1, top, r - 1, top + t), "g": (l + 1, mid - t / 2, r - 1, mid + t / 2),
        "d": (l + 1, bottom - t, r - 1, bottom), "f": (l, top + 1, l + t, mid),
        "b": (r - t, top + 1, r, mid), "e": (l, mid, l + t, bottom - 1),
        "c": (r - t, mid, r, bottom - 1),
    }
    if glyph == ":":
        return union(rounded_rect(w / 2 - 1.2, h * 0.3, w / 2 + 1.2, h * 0.3 + 2.4, 1.2),
                     rounded_rect(w / 2 - 1.2, h * 0.62, w / 2 + 1.2, h * 0.62 + 2.4, 1.2))
    return union(*(rounded_rect(*bars[s], 0.8) for s in SEGMENTS[glyph]))


def digits(path):
    w, h = DIGIT
    shapes = [digit_shape(g, w, h) for g in DIGIT_GLYPHS]

    def pixel(x, y):
        cell, u = divmod(x, w)
        a = coverage(shapes[cell], u, y)
        return (232, 234, 244, clamp(a * 255))

    png(path, w * len(DIGIT_GLYPHS), h, pixel)


NAVBAR_INI = f"""\ufeff[Common]
VideoStyle=1
DefaultScale=50
BgLeft={BACK_END}
BgRight={BACK_END}
TrackLineLeft={LINE_END}
TrackLineRight={LINE_END}
flnm_back=back.png
[Pixel positions]
BarSize={BAR[0]},{BAR[1]}
BtnSize={BUTTON[0]},{BUTTON[1]}
DigitSize={DIGIT[0]},{DIGIT[1]}
TrackHeight={TRACK_HEIGHT}
VolumeControlLength=90
LeftSpace=8
ButtonsTrackSpace=12
TrackDigitsSpace=12
DigitsSoundBtnSpace=10
SoundBtnTrackSpace=6
RightSpace=16
[Trackbar]
flnm_Line=line.png
flnm_Polzun=slider.png
[Buttons]
flnm_Normal=buttons_normal.png
flnm_Hover=buttons_hover.png
flnm_Click=buttons_click.png
[Digits]
flnm_Digits=digits.png
"""


def main(folder):
    out = Path(folder)
    out.mkdir(parents=True, exist_ok=True)
    background(out / "back.png")
    track_line(out / "line.png")
    slider(out / "slider.png")
    for state in STATES:
        button_strip(out / f"buttons_{state}.png", state)
    digits(out / "digits.png")
    (out / "NavBar.ini").write_bytes(NAVBAR_INI.replace("\n", "\r\n").encode("utf-8"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "examples/video-bar/NavBar")
