#!/usr/bin/python3
"""The second reading of the BMP and TGA test files: decodes every NAME.bmp and NAME.tga
in the folder given with Pillow and writes NAME.pillow beside it, either "WIDTH HEIGHT" and then one RRGGBB
per pixel (rows top to bottom, one row a line), or "refused: " and Pillow's reason."""
import pathlib
import sys

from PIL import Image

folder = pathlib.Path(sys.argv[1])
for path in sorted([*folder.glob("*.bmp"), *folder.glob("*.tga")]):
    try:
        with Image.open(path) as image:
            image.load()
            rgb = image.convert("RGB")
            width, height = rgb.size
            pixels = list(rgb.getdata())
            lines = [f"{width} {height}"]
            for y in range(height):
                row = pixels[y * width:(y + 1) * width]
                lines.append(" ".join(f"{r:02X}{g:02X}{b:02X}" for r, g, b in row))
            text = "\n".join(lines) + "\n"
    except Exception as error:  # Pillow's refusals come as several kinds of error
        text = f"refused: {error}\n"
    path.with_suffix(".pillow").write_text(text)
