#!/usr/bin/env python3
"""Renders the desktop icons from the game's own warp icon.

    tools/make_icon.py PLONK_REPLAY [OUTDIR]      (default data/icons)

Runs plonk-replay on a script that lets the autoplay mode play into level 3, with a shot every
few hundred periods, and takes the first shot whose prize box shows the warp icon. For each
icon size it crops the box (18x15 pixels with its outline), blows it up by whole pixels and
centres it on a transparent square, written to OUTDIR/SIZE/APP_ID.png. Where the outlined box
would fill less than four fifths of the square at a whole scale (16, 32 and 48 px), the box's
16x13 interior alone is scaled instead, so that small icons are not mostly empty. Needs PIL
(python3-pil).
"""

import os
import subprocess
import sys
import tempfile

from PIL import Image

APP_ID = 'io.github.plonkatronicwhizzle.plonk'  # as in the top CMakeLists.txt
BOX = (159, 8, 176, 22)  # the prize box, outline included
SIZES = (16, 32, 48, 64, 128, 256)


def read_png(path):
    """An 8-bit palette PNG as (rows of indices, palette of RGB triples)."""
    with Image.open(path) as image:
        if image.mode != 'P':
            raise ValueError(path + ': not an 8-bit palette PNG')
        width, height = image.size
        indices = image.tobytes()
        flat = image.getpalette()
    rows = [indices[y * width:(y + 1) * width] for y in range(height)]
    return rows, [tuple(flat[i:i + 3]) for i in range(0, len(flat), 3)]


def write_rgba_png(path, size, pixels):
    """pixels: size*size RGBA tuples, row by row."""
    image = Image.new('RGBA', (size, size))
    image.putdata(pixels)
    image.save(path, optimize=True)


def shows_warp_icon(rows):
    x1, y1, x2, y2 = BOX
    # The outline in colour 54 and the icon's centre pixel, the smallest ring, in colour 20.
    corners = [rows[y1][x1], rows[y1][x2], rows[y2][x1], rows[y2][x2]]
    return corners == [54] * 4 and rows[15][167] == 20


def crop_and_scale(size):
    """The part of the screen to scale for this size, as (x1, y1, x2, y2), and the scale."""
    x1, y1, x2, y2 = BOX
    scale = size // (x2 - x1 + 1)
    if scale * (x2 - x1 + 1) * 5 >= size * 4:
        return BOX, scale
    inner = (x1 + 1, y1 + 1, x2 - 1, y2 - 1)
    return inner, size // (x2 - x1 - 1)


def render(rows, palette, size):
    (x1, y1, x2, y2), scale = crop_and_scale(size)
    w, h = (x2 - x1 + 1) * scale, (y2 - y1 + 1) * scale
    left, top = (size - w) // 2, (size - h) // 2
    pixels = [(0, 0, 0, 0)] * (size * size)
    for y in range(h):
        for x in range(w):
            index = rows[y1 + y // scale][x1 + x // scale]
            pixels[(top + y) * size + left + x] = palette[index] + (255,)
    return pixels


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    replay = sys.argv[1]
    out = sys.argv[2] if len(sys.argv) == 3 else os.path.normpath(os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', 'data', 'icons'))
    with tempfile.TemporaryDirectory() as work:
        # Any key leaves the title; the autoplay code typed twice in one period reaches the key
        # table (the ball step's own key read takes the first).
        lines = ['1 key Space', '3000 alt 250', '3000 alt 250']
        periods = list(range(8192, 65536, 256))
        lines += ['%d shot p%d' % (p, p) for p in periods]
        lines.append('%d stop' % periods[-1])
        script = os.path.join(work, 'icon.txt')
        with open(script, 'w') as f:
            f.write('\n'.join(lines) + '\n')
        subprocess.run([replay, script, work], check=True, stdout=subprocess.DEVNULL)
        for p in periods:
            shot = os.path.join(work, 'p%d.png' % p)
            if not os.path.exists(shot):
                break
            rows, palette = read_png(shot)
            if shows_warp_icon(rows):
                break
        else:
            print('make_icon: the warp icon never showed', file=sys.stderr)
            return 1
    for size in SIZES:
        folder = os.path.join(out, str(size))
        os.makedirs(folder, exist_ok=True)
        write_rgba_png(os.path.join(folder, APP_ID + '.png'), size, render(rows, palette, size))
    print('make_icon: warp icon from the shot at period %d written to %s/{%s}/%s.png' %
          (p, out, ','.join(str(s) for s in SIZES), APP_ID))
    return 0


if __name__ == '__main__':
    sys.exit(main())
