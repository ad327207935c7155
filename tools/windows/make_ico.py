#!/usr/bin/env python3
"""Packs PNG pictures into one Windows icon file (.ico), each PNG stored whole, as Windows
Vista and later read them: make_ico.py OUT.ico IN.png..."""
import struct
import sys


def png_size(data, name):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        sys.exit(f"make_ico: {name} is not a PNG")
    return struct.unpack(">II", data[16:24])


def main(args):
    if len(args) < 2:
        sys.exit("usage: make_ico.py OUT.ico IN.png...")
    out, inputs = args[0], args[1:]
    pictures = []
    for name in inputs:
        with open(name, "rb") as f:
            data = f.read()
        width, height = png_size(data, name)
        if width > 256 or height > 256:
            sys.exit(f"make_ico: {name} is larger than 256 pixels")
        pictures.append((width, height, data))
    pictures.sort(key=lambda p: p[0])
    header = struct.pack("<HHH", 0, 1, len(pictures))
    offset = len(header) + 16 * len(pictures)
    entries, blobs = b"", b""
    for width, height, data in pictures:
        # 0 stands for 256; the colour count 0, one plane, 32 bits a pixel.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data),
                               offset)
        blobs += data
        offset += len(data)
    with open(out, "wb") as f:
        f.write(header + entries + blobs)


if __name__ == "__main__":
    main(sys.argv[1:])
