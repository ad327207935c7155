"""Grabs the game's window with xwd and reads it back as the 320x200 picture a player sees.

The window shows the picture at 4:3 in the largest rectangle that fits, on a black border; each
game pixel is read at its centre there and compared with palette colours with some tolerance,
since the picture is smoothed when it is scaled.
"""

import struct
import subprocess

from PIL import Image

WIDTH, HEIGHT = 320, 200


def _palette6():
    pal = [(0, 0, 0), (0, 0, 42), (0, 42, 0), (0, 42, 42), (42, 0, 0), (42, 0, 42), (42, 21, 0),
           (42, 42, 42), (21, 21, 21), (21, 21, 63), (21, 63, 21), (21, 63, 63), (63, 21, 21),
           (63, 21, 63), (63, 63, 21), (63, 63, 63)]
    pal += [(v, v, v) for v in (0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63)]
    groups = [(0, 16, 31, 47, 63), (31, 39, 47, 55, 63), (45, 49, 54, 58, 63), (0, 7, 14, 21, 28),
              (14, 17, 21, 24, 28), (20, 22, 24, 26, 28), (0, 4, 8, 12, 16), (8, 10, 12, 14, 16),
              (11, 12, 13, 15, 16)]
    # (red, green, blue) as level indices for the 24 hues of a group.
    hues = [(0, 0, 4), (1, 0, 4), (2, 0, 4), (3, 0, 4), (4, 0, 4), (4, 0, 3), (4, 0, 2), (4, 0, 1),
            (4, 0, 0), (4, 1, 0), (4, 2, 0), (4, 3, 0), (4, 4, 0), (3, 4, 0), (2, 4, 0), (1, 4, 0),
            (0, 4, 0), (0, 4, 1), (0, 4, 2), (0, 4, 3), (0, 4, 4), (0, 3, 4), (0, 2, 4), (0, 1, 4)]
    for levels in groups:
        pal += [(levels[r], levels[g], levels[b]) for r, g, b in hues]
    pal += [(0, 0, 0)] * 8
    return pal


PALETTE = [tuple(round(v * 255 / 63) for v in rgb) for rgb in _palette6()]


def colour_distance(a, b):
    return max(abs(a[0] - b[0]), abs(a[1] - b[1]), abs(a[2] - b[2]))


class Grab:
    """One xwd capture of a window, as 8-bit RGB."""

    def __init__(self, data):
        header = struct.unpack('>25I', data[:100])
        (header_size, _version, pixmap_format, _depth, width, height, _xoffset, byte_order,
         _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask,
         blue_mask, _bits_rgb, _entries, ncolours) = header[:20]
        if pixmap_format != 2 or bits_per_pixel not in (24, 32):
            raise ValueError('unexpected xwd format %d/%d bpp' % (pixmap_format, bits_per_pixel))
        self.width, self.height = width, height
        self._bpp = bits_per_pixel // 8
        self._stride = bytes_per_line
        self._little = byte_order == 0
        self._offset = header_size + ncolours * 12
        self.data = data
        self._masks = [(m, (m & -m).bit_length() - 1) for m in (red_mask, green_mask, blue_mask)]

    def rgb(self, x, y):
        i = self._offset + y * self._stride + x * self._bpp
        raw = self.data[i:i + self._bpp]
        value = int.from_bytes(raw, 'little' if self._little else 'big')
        return tuple((value & mask) >> shift for mask, shift in self._masks)


def grab(window):
    """Captures the window; None when it cannot be captured (e.g. not mapped yet)."""
    result = subprocess.run(['xwd', '-id', str(window), '-silent'], capture_output=True,
                            timeout=20)
    if result.returncode != 0 or len(result.stdout) < 100:
        return None
    return Grab(result.stdout)


def read_indexed_png(path):
    """The palette indices of a runner shot (an 8-bit palette-indexed PNG), row by row."""
    with Image.open(path) as image:
        if image.mode != 'P':
            raise ValueError('%s: not palette-indexed' % path)
        return image.tobytes()


class GameView:
    """The game's 320x200 picture inside a window capture."""

    def __init__(self, capture):
        self.capture = capture
        w, h = capture.width, capture.height
        if w * 3 > h * 4:
            self.view_h, self.view_w = h, h * 4 // 3
        else:
            self.view_w, self.view_h = w, w * 3 // 4
        self.view_x = (w - self.view_w) // 2
        self.view_y = (h - self.view_h) // 2
        self._cache = {}

    def rgb(self, gx, gy):
        key = (gx, gy)
        if key not in self._cache:
            wx = self.view_x + int((gx + 0.5) * self.view_w / WIDTH)
            wy = self.view_y + int((gy + 0.5) * self.view_h / HEIGHT)
            self._cache[key] = self.capture.rgb(wx, wy)
        return self._cache[key]

    def picture_rgb(self):
        """The colour at the centre of every game pixel, row by row."""
        return [self.rgb(x, y) for y in range(HEIGHT) for x in range(WIDTH)]

    def differences(self, indices):
        """Game pixels whose centre does not show exactly the palette colour of indices (a
        runner shot): (count, the first few as (x, y, seen, wanted))."""
        seen = self.picture_rgb()
        wrong = [(i % WIDTH, i // WIDTH, got, PALETTE[want])
                 for i, (got, want) in enumerate(zip(seen, indices)) if got != PALETTE[want]]
        return len(wrong), wrong[:3]

    def is_colour(self, gx, gy, colour, tolerance=40):
        return colour_distance(self.rgb(gx, gy), PALETTE[colour]) <= tolerance

    def count(self, x1, y1, x2, y2, colour):
        """Game pixels in the rectangle (ends included) that show the colour."""
        return sum(1 for y in range(y1, y2 + 1) for x in range(x1, x2 + 1)
                   if self.is_colour(x, y, colour))

    def border_is_black(self):
        c = self.capture
        if self.view_x > 0:
            return colour_distance(c.rgb(self.view_x // 2, c.height // 2), (0, 0, 0)) <= 8
        if self.view_y > 0:
            return colour_distance(c.rgb(c.width // 2, self.view_y // 2), (0, 0, 0)) <= 8
        return True
