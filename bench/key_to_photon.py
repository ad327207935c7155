#!/usr/bin/env python3
"""Measures key-to-photon latency of the real game: from an arrow key pressed through XTEST to
the paddle's pixels moving in the window, with the ball in play.

    python3 bench/key_to_photon.py PLONK_EXE [--presses 300] [--seed 1] [--render-driver NAME]

The game runs in its window (960x720) on a virtual X display of its own (Xvfb 1280x1024), as in
bench/cpu_share.py. The script leaves the title and then plays: before each press it looks for
the ball in the field and steers toward it, waits a random 0-15 ms (so that presses fall at
every phase of the game's 10 ms pass), notes the time, sends the key press through XTEST and
reads one row of the window (the paddle's outline) over and over until the paddle has moved.
A press counts only when the ball was seen moving just before it (not in the pause after a lost
ball, nor on a caption) and the paddle then moved by the key's own step (not put back by a ball
lost meanwhile); the others are made and left out, and counted. Prints the median, 95th percentile,
mean and range in milliseconds, and how often the row was read.

Needs Xvfb, xdotool, xwd (as cpu_share.py) and python3-xlib (Debian's package; when the
python3 on PATH lacks it, the script runs itself again with /usr/bin/python3). Exit code 0 when
enough presses were measured, 1 otherwise.
"""

import os
import random
import signal
import statistics
import sys
import tempfile
import time

try:
    from Xlib import X, XK, display as xdisplay
    from Xlib.ext import xtest
except ImportError:
    if os.path.exists('/usr/bin/python3') and os.path.realpath(sys.executable) != \
            os.path.realpath('/usr/bin/python3') and not os.environ.get('PLONK_K2P_REEXEC'):
        os.environ['PLONK_K2P_REEXEC'] = '1'
        os.execv('/usr/bin/python3', ['/usr/bin/python3', *sys.argv])
    print('k2p: python3-xlib is missing (apt-get install python3-xlib)', file=sys.stderr)
    sys.exit(1)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cpu_share  # noqa: E402  (the Xvfb, window and key helpers)

WIDTH, HEIGHT = 320, 200
PADDLE_ROW = 191  # the paddle's light-green outline
FIELD = (26, 68, 310, 178)  # where the ball is looked for: x0, y0, x1, y1 in game pixels
TIMEOUT = 1.0  # a press whose paddle has not moved by then is counted as lost
STEP = 6  # pixels an arrow key moves the paddle


def log(message):
    print('k2p: ' + message, flush=True)


class Window:
    """Reads parts of the game's window through one X connection of its own."""

    def __init__(self, display_name, window_id):
        self.d = xdisplay.Display(display_name)
        self.w = self.d.create_resource_object('window', int(window_id))
        g = self.w.get_geometry()
        self.width, self.height = g.width, g.height
        if self.width * 3 > self.height * 4:
            self.view_w, self.view_h = self.height * 4 // 3, self.height
        else:
            self.view_w, self.view_h = self.width, self.width * 3 // 4
        self.view_x = (self.width - self.view_w) // 2
        self.view_y = (self.height - self.view_h) // 2
        self.keys = {name: self.d.keysym_to_keycode(XK.string_to_keysym(name))
                     for name in ('Left', 'Right', 'space')}
        self.reads = 0

    def wx(self, gx):
        return self.view_x + int((gx + 0.5) * self.view_w / WIDTH)

    def wy(self, gy):
        return self.view_y + int((gy + 0.5) * self.view_h / HEIGHT)

    def _image(self, x, y, w, h):
        self.reads += 1
        return self.w.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data

    @staticmethod
    def _is_colour(data, i, rgb, tolerance=40):
        # 24-bit depth, 32 bits a pixel, least significant byte first: blue, green, red.
        return (abs(data[i + 2] - rgb[0]) <= tolerance and abs(data[i + 1] - rgb[1]) <= tolerance
                and abs(data[i] - rgb[2]) <= tolerance)

    def paddle_left(self):
        """The paddle's left edge in game pixels (its outline along y 191), or None."""
        x0 = self.wx(0)
        data = self._image(x0, self.wy(PADDLE_ROW), self.wx(WIDTH - 1) - x0 + 1, 1)
        run = best = None
        for gx in range(24, 312):
            if self._is_colour(data, 4 * (self.wx(gx) - x0), cpu_share.LIGHT_GREEN):
                run = gx if run is None else run
                if gx - run + 1 >= 40 and (best is None or best[1] < gx - run + 1):
                    best = (run, gx - run + 1)
            else:
                run = None
        return best[0] if best else None

    def ball(self):
        """The ball's centre (colour 53), from every other game pixel, or None."""
        x0, y0 = self.wx(FIELD[0]), self.wy(FIELD[1])
        w, h = self.wx(FIELD[2]) - x0 + 1, self.wy(FIELD[3]) - y0 + 1
        data = self._image(x0, y0, w, h)
        stride = 4 * w
        ball_colour = (0, 190, 255)  # colour 53
        xs, ys = [], []
        for gy in range(FIELD[1], FIELD[3], 2):
            row = (self.wy(gy) - y0) * stride
            for gx in range(FIELD[0], FIELD[2], 2):
                if self._is_colour(data, row + 4 * (self.wx(gx) - x0), ball_colour):
                    xs.append(gx)
                    ys.append(gy)
        if not xs:
            return None
        return sum(xs) / len(xs), sum(ys) / len(ys)

    def key(self, name, down):
        xtest.fake_input(self.d, X.KeyPress if down else X.KeyRelease, self.keys[name])
        self.d.sync()


def measure_press(window, name, before):
    """Seconds from the press to the paddle's move, the row reads it took, and the new edge;
    None for the time when it did not move within TIMEOUT."""
    reads = window.reads
    start = time.perf_counter()
    window.key(name, True)
    moved = None
    while True:
        left = window.paddle_left()
        now = time.perf_counter()
        if left is not None and left != before:
            moved = now - start
            break
        if now - start > TIMEOUT:
            break
    window.key(name, False)
    return moved, window.reads - reads, left


def play(window, presses, rng):
    latencies, lost, skipped, other, reads = [], 0, 0, 0, 0
    last_ball = None
    left = window.paddle_left()
    attempts = 0
    while len(latencies) < presses and attempts < presses * 20:
        attempts += 1
        ball = window.ball()
        in_play = ball is not None and last_ball is not None and ball != last_ball
        last_ball = ball
        if left is None:
            left = window.paddle_left()
        # Toward the ball; away from the walls; otherwise either way.
        centre = (left if left is not None else 120) + 24
        if left is not None and left <= 24:
            name = 'Right'
        elif left is not None and left >= 263:
            name = 'Left'
        elif ball is not None and abs(ball[0] - centre) > 3:
            name = 'Left' if ball[0] < centre else 'Right'
        else:
            name = rng.choice(('Left', 'Right'))
        time.sleep(rng.uniform(0, 0.015))
        if left is None:
            window.key(name, True)  # a caption or the pause after a lost ball: any key goes on
            window.key(name, False)
            time.sleep(0.05)
            skipped += 1
            continue
        before = left
        moved, took_reads, left = measure_press(window, name, before)
        if not in_play:
            skipped += 1
            continue
        if moved is None:
            lost += 1
            continue
        # Only the key's own step counts: a ball lost meanwhile puts the paddle back elsewhere.
        if left - before != (STEP if name == 'Right' else -STEP):
            other += 1
            continue
        latencies.append(moved)
        reads += took_reads
        if len(latencies) % 50 == 0:
            log('%d presses measured' % len(latencies))
    return latencies, lost, skipped, other, reads


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def main():
    parser = cpu_share.bench_parser(__doc__)
    parser.add_argument('--presses', type=int, default=300, help='presses to measure (300)')
    parser.add_argument('--seed', type=int, default=1, help='seed of the random waits (1)')
    parser.add_argument('--render-driver', default='',
                        help='SDL_RENDER_DRIVER for the window (default: SDL chooses)')
    args = parser.parse_args()
    plonk = cpu_share.executable('k2p', args.plonk)
    if plonk is None:
        return 1
    if args.presses < 1:
        print('k2p: --presses wants a positive number', file=sys.stderr)
        return 1
    rng = random.Random(args.seed)
    status = 1
    with tempfile.TemporaryDirectory(prefix='plonk-k2p.') as workdir:
        xvfb = game = None
        try:
            xvfb, display = cpu_share.start_xvfb(workdir)
            os.environ['DISPLAY'] = display
            game = cpu_share.Game(plonk, workdir, display, 'dummy', args.render_driver)
            game.find_window()
            cpu_share.press('space')
            game.wait_for('the paddle', cpu_share.View.paddle_left, 40,
                          nudge=lambda: cpu_share.press('space'), nudge_every=4)
            window = Window(display, game.window)
            log('window %s, %dx%d; playing' % (game.window, window.width, window.height))
            began = time.monotonic()
            latencies, lost, skipped, other, reads = play(window, args.presses, rng)
            took = time.monotonic() - began
            game.check_running()
            print()
            print('plonk key-to-photon (XTEST arrow press to the paddle moving), ball in play')
            print('  command:     %s' % ' '.join(['python3'] + sys.argv))
            print('  window:      %dx%d on Xvfb 1280x1024; render driver %s' %
                  (window.width, window.height, args.render_driver or "SDL's choice"))
            print('  presses:     %d measured; left out: %d not in play, %d moved otherwise than '
                  'by the key (a lost ball); %d without a move in %.0f s; %.0f s in all' %
                  (len(latencies), skipped, other, lost, TIMEOUT, took))
            if latencies:
                ms = [1000 * v for v in latencies]
                print('  latency ms:  median %.1f, p95 %.1f, mean %.1f, min %.1f, max %.1f' %
                      (statistics.median(ms), percentile(ms, 0.95), statistics.mean(ms),
                       min(ms), max(ms)))
                print('  row reads:   %.1f per press, every %.2f ms' %
                      (reads / len(latencies), sum(ms) / max(reads, 1)))
            status = 0 if len(latencies) >= args.presses and lost == 0 else 1
        except cpu_share.Failure as failure:
            print('k2p: FAILED: %s' % failure, file=sys.stderr, flush=True)
        finally:
            # A quit request first, so that the game ends as it would.
            if game is not None and game.proc.poll() is None:
                game.proc.send_signal(signal.SIGTERM)
                try:
                    game.proc.wait(10)
                except Exception:  # noqa: BLE001
                    pass
            cpu_share.stop_all(game, xvfb)
    return status


if __name__ == '__main__':
    sys.exit(main())
