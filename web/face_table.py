#!/usr/bin/env python3
"""Writes the page's face table (platform/d3dx8/face_table.h): for each face the program
asks for, the file fontconfig gives on this machine, as the native build's font cache
would ask for it (family, weight, slant, scalable), with the emboldening and the slant
matrix fontconfig's rules add. Also writes the list of those files, one a line, for the
page to preload.

usage: face_table.py OUT.cpp OUT.list FAMILY:WEIGHT:ITALIC...  (WEIGHT as FW_*, ITALIC 0/1)
"""
import subprocess
import sys


def fontconfig_weight(weight):
    # FcWeightFromOpenType's steps, for the weights GDI names.
    table = [(100, 0), (200, 40), (300, 50), (350, 55), (380, 75), (400, 80), (500, 100),
             (600, 180), (700, 200), (800, 205), (900, 210), (950, 215)]
    for open_type, fc in table:
        if weight <= open_type:
            return fc
    return 215


def main():
    out_cpp, out_list, requests = sys.argv[1], sys.argv[2], sys.argv[3:]
    rows, files = [], []
    for request in requests:
        family, weight, italic = request.split(":")
        weight, italic = int(weight), italic == "1"
        pattern = "%s:weight=%d:slant=%d:scalable=True" % (
            family or "sans-serif", fontconfig_weight(weight), 100 if italic else 0)
        answer = subprocess.run(
            ["fc-match", "-f", "%{file}|%{index}|%{embolden}|%{matrix}", pattern],
            check=True, capture_output=True, text=True).stdout
        file, index, embolden, matrix = answer.split("|")
        if not file:
            sys.exit("face_table.py: fontconfig gives no file for " + pattern)
        values = [float(v) for v in matrix.split()] if matrix.strip() else [1.0, 0.0, 0.0, 1.0]
        fixed = [int(round(v * 0x10000)) for v in values]
        slant = fixed != [0x10000, 0, 0, 0x10000]
        rows.append('    {"%s", %d, %s, "%s", %d, %s, %s, {%d, %d, %d, %d}},' % (
            family.lower(), weight, "true" if italic else "false", file, int(index or 0),
            "true" if embolden.strip().lower() in ("true", "1") else "false",
            "true" if slant else "false", *fixed))
        if file not in files:
            files.append(file)
    with open(out_cpp, "w") as out:
        out.write("// Made by web/face_table.py from this machine's fontconfig.\n")
        out.write('#include "d3dx8/face_table.h"\n\nnamespace d3dx8 {\n\n')
        out.write("const FaceRow kFaceTable[] = {\n%s\n};\n" % "\n".join(rows))
        out.write("const size_t kFaceTableSize = sizeof(kFaceTable) / sizeof(kFaceTable[0]);\n\n")
        out.write("}  // namespace d3dx8\n")
    with open(out_list, "w") as out:
        out.write("".join(f + "\n" for f in files))


if __name__ == "__main__":
    main()
