#!/usr/bin/env python3
"""Writes bluewindow.bmp, the backdrop texture: a 256 x 256, 24-bit BMP (BITMAPINFOHEADER,
rows bottom-up) of a blue window-like panel: a dark frame with a light inner edge, a
title bar shading from deep to pale blue with three caption buttons, and a client area
of soft blue light enough for black and red text and dark enough for white.

Only the standard library; the same bytes on every run.
Usage: make_bluewindow.py [OUTPUT]   (default: bluewindow.bmp beside this script)
"""
import os
import struct
import sys

SIZE = 256
FRAME = 3            # dark outer frame
TITLE_TOP = 5
TITLE_BOTTOM = 27    # exclusive
CLIENT_TOP = 31
CLIENT_MARGIN = 6


def mix(a, b, t):
    """Linear blend of two (r, g, b) colours, t from 0 to 1, rounded to integers."""
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def button_mark(button, u, v):
    """The dark mark inside a caption button (u, v from its top-left, 16 x 16): close,
    maximise and minimise from the right."""
    if not (4 <= u <= 11 and 4 <= v <= 11):
        return False
    if button == 0:
        return u - 4 == v - 4 or u - 4 == 11 - v
    if button == 1:
        return u in (4, 11) or v in (4, 5, 11)
    return v in (10, 11)


def pixel(x, y):
    """The colour at (x, y), y from the top."""
    edge = min(x, y, SIZE - 1 - x, SIZE - 1 - y)
    if edge < FRAME:
        return (10, 26, 72)
    if edge == FRAME:
        return (150, 186, 240)
    # The title bar, shading left to right as a classic caption does.
    if TITLE_TOP <= y < TITLE_BOTTOM and FRAME < x < SIZE - 1 - FRAME:
        for i in range(3):
            right = SIZE - 8 - i * 20
            left = right - 16
            if left <= x < right and TITLE_TOP + 3 <= y < TITLE_BOTTOM - 3:
                on_edge = x in (left, right - 1) or y in (TITLE_TOP + 3, TITLE_BOTTOM - 4)
                if on_edge or button_mark(i, x - left, y - (TITLE_TOP + 3)):
                    return (40, 50, 90)
                return (214, 222, 236)
        base = mix((12, 36, 106), (120, 168, 232), (x - FRAME) / (SIZE - 2 * FRAME))
        # A light line along the bar's top gives it a little depth.
        return mix(base, (255, 255, 255), 0.25) if y == TITLE_TOP else base
    # Between the title bar and the client area: the window's body colour.
    inside_client = (CLIENT_TOP <= y < SIZE - CLIENT_MARGIN and
                     CLIENT_MARGIN <= x < SIZE - CLIENT_MARGIN)
    if not inside_client:
        return (58, 96, 170)
    client_edge = min(x - CLIENT_MARGIN, y - CLIENT_TOP,
                      SIZE - 1 - CLIENT_MARGIN - x, SIZE - 1 - CLIENT_MARGIN - y)
    if client_edge == 0:
        return (30, 56, 120)
    # The client area: a soft vertical gradient with a faint diagonal sheen.
    t = (y - CLIENT_TOP) / (SIZE - CLIENT_MARGIN - CLIENT_TOP)
    colour = mix((128, 168, 230), (84, 126, 204), t)
    sheen = max(0.0, 1.0 - abs((x + y) - 200) / 90.0) * 0.12
    return mix(colour, (255, 255, 255), sheen)


def bmp_bytes():
    row_bytes = SIZE * 3  # 768, already a multiple of four: no row padding
    pixels = bytearray()
    for y in range(SIZE - 1, -1, -1):  # bottom row first
        for x in range(SIZE):
            r, g, b = pixel(x, y)
            pixels += bytes((b, g, r))
    offset = 14 + 40
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, row_bytes * SIZE, 2835, 2835, 0, 0)
    return header + info + bytes(pixels)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "bluewindow.bmp")
    with open(out, "wb") as f:
        f.write(bmp_bytes())


if __name__ == "__main__":
    main()
