#!/usr/bin/env python3
"""Compares the Windows program's screen with stakko-snapshot's of the same seed.

  compare_screens.py WINDOWS.ppm LINUX.ppm [--max-text-share S] [--diff OUT.ppm]

Both binary PPMs (P6) of the 384 by 361 drawing area. Outside the text boxes every pixel
must be equal but for a few that differ by one level in a channel: where the stretched
backdrop's point sampling falls exactly on a texel edge (the screen's middle column, 192),
Mesa and our rasteriser round the tie apart, and the texel beside is one level off.
Inside them the fonts differ (GDI's on Windows, FreeType's on Linux), so the
share of their pixels that differ at all is measured, printed, and held under a tolerance.
Prints one line of figures; exits 1 when a check fails.
"""
import sys

# The text of the panel and the title, in pixels of the drawing area (x0, y0, x1, y1),
# end exclusive, with a margin for a face that is wider or sits a little lower.
TEXT_BOXES = [
    ("title", 15, 0, 315, 90),
    ("panel", 262, 60, 384, 270),
]


# The texel-edge ties: at most this many pixels, by at most this much.
MAX_OUTSIDE_PIXELS = 16
MAX_OUTSIDE_LEVEL = 1


def read_ppm(path):
    data = open(path, "rb").read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] != b"\n":
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    pos += 1
    if fields[0] != b"P6" or fields[3] != b"255":
        sys.exit(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos:pos + width * height * 3]


def in_text(x, y):
    for _, x0, y0, x1, y1 in TEXT_BOXES:
        if x0 <= x < x1 and y0 <= y < y1:
            return True
    return False


def main():
    args = sys.argv[1:]
    max_share = 0.10
    diff_path = None
    if "--max-text-share" in args:
        i = args.index("--max-text-share")
        max_share = float(args[i + 1])
        del args[i:i + 2]
    if "--diff" in args:
        i = args.index("--diff")
        diff_path = args[i + 1]
        del args[i:i + 2]
    w1, h1, a = read_ppm(args[0])
    w2, h2, b = read_ppm(args[1])
    if (w1, h1) != (w2, h2):
        print(f"sizes differ: {w1}x{h1} against {w2}x{h2}")
        return 1
    outside_total = outside_diff = text_total = text_diff = outside_max = 0
    text_sum = 0
    text_max = 0
    diff = bytearray(len(a))
    bounds = None
    for y in range(h1):
        for x in range(w1):
            i = (y * w1 + x) * 3
            delta = max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2]))
            if delta:
                diff[i:i + 3] = b"\xff\xff\xff" if not in_text(x, y) else b"\xff\x00\x00"
            if in_text(x, y):
                text_total += 1
                text_sum += delta
                text_max = max(text_max, delta)
                if delta:
                    text_diff += 1
            else:
                outside_total += 1
                if delta:
                    outside_diff += 1
                    outside_max = max(outside_max, delta)
                    bounds = (x, y) if bounds is None else bounds
    if diff_path:
        with open(diff_path, "wb") as out:
            out.write(b"P6\n%d %d\n255\n" % (w1, h1) + bytes(diff))
    share = text_diff / text_total
    print(f"outside the text: {outside_diff} of {outside_total} pixels differ"
          + (f" (first at {bounds[0]},{bounds[1]}, largest difference {outside_max})" if bounds else "")
          + f"; in the text boxes: {text_diff} of {text_total} pixels differ ({share:.2%}),"
          f" mean difference {text_sum / text_total:.2f} of 255, largest {text_max}")
    ok = outside_diff <= MAX_OUTSIDE_PIXELS and outside_max <= MAX_OUTSIDE_LEVEL and share <= max_share
    if not (outside_diff <= MAX_OUTSIDE_PIXELS and outside_max <= MAX_OUTSIDE_LEVEL):
        print(f"outside the text more than {MAX_OUTSIDE_PIXELS} pixels differ, or one by more than {MAX_OUTSIDE_LEVEL}")
    if share > max_share:
        print(f"the text differs in more than {max_share:.0%} of its boxes' pixels")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
