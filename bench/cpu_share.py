#!/usr/bin/env python3
"""Measures how much CPU the real game uses while it plays by itself.

    python3 bench/cpu_share.py PLONK_EXE [--seconds 60] [--settle 5] [--audio disk|dummy]
                               [--render-driver NAME]

The game runs in its window on a virtual X display of its own (Xvfb), with SDL's disk audio
driver writing the sound into a temporary folder (or the dummy driver). The script leaves the
title with a key, switches autoplay on (Alt held while 2 5 0 is typed on the keypad), lets the
game settle, and then reads the CPU time of the process, of each of its threads and of the X
server from /proc at the start and the end of the measurement window (and once a second in
between, to show how steady the load is). Shares are in percent of one core. It also counts the
process's threads, naming the OpenGL rasteriser's (Mesa's llvmpipe threads, which an idle
OpenGL context on a CPU rasteriser keeps), and reads its peak memory. Finally it leaves the game
with Escape and a key and expects exit code 0.

Needs Xvfb, xdotool and xwd (packages xvfb, xdotool, x11-apps) and Linux's /proc. Standard
library only. Exit code 0 when the run went as planned, 1 otherwise; the figures are printed
either way when they were taken.

A real display and a real sound device will cost differently: Xvfb draws in main memory with no
GPU, and the disk driver writes blocks to a file instead of feeding a sound card.
"""

import argparse
import os
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

TITLE = 'Plonkatronicwhizzle!'
CLOCK_TICKS = os.sysconf('SC_CLK_TCK')  # units of utime and stime in /proc/*/stat
WIDTH, HEIGHT = 320, 200  # the game's picture, in game pixels

# The two palette colours the checks below look for, as 8-bit RGB of the window's pixels.
LIGHT_GREEN = (85, 255, 85)  # colour 10: the paddle's outline
WHITE = (255, 255, 255)  # colour 15: "Press a key to exit"


class Failure(Exception):
    pass


def log(message):
    print('cpu: ' + message, flush=True)


# ---------------------------------------------------------------------------------------------
# /proc readings


def read_stat(path):
    """(comm, utime + stime in seconds) from a /proc/.../stat file; None once it has gone."""
    try:
        with open(path) as f:
            text = f.read()
    except (FileNotFoundError, ProcessLookupError):
        return None
    # comm is in parentheses and may itself hold blanks or parentheses: split at the last one.
    open_paren, close_paren = text.index('('), text.rindex(')')
    comm = text[open_paren + 1:close_paren]
    fields = text[close_paren + 2:].split()
    # fields[0] is field 3 (state); utime and stime are fields 14 and 15.
    utime, stime = int(fields[11]), int(fields[12])
    return comm, (utime + stime) / CLOCK_TICKS


def read_status(path, *names):
    """The named fields of a /proc/.../status file as integers (kB for memory figures)."""
    values = {}
    try:
        with open(path) as f:
            for line in f:
                key, _, rest = line.partition(':')
                if key in names:
                    values[key] = int(rest.split()[0])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return values


class Snapshot:
    """The CPU time of a process and of each of its threads at one instant."""

    def __init__(self, pid):
        self.at = time.monotonic()
        whole = read_stat('/proc/%d/stat' % pid)
        if whole is None:
            raise Failure('process %d has gone' % pid)
        self.total = whole[1]
        self.threads = {}  # tid -> (comm, cpu seconds, voluntary + involuntary switches)
        try:
            tids = [int(t) for t in os.listdir('/proc/%d/task' % pid)]
        except FileNotFoundError:
            tids = []
        for tid in tids:
            stat = read_stat('/proc/%d/task/%d/stat' % (pid, tid))
            if stat is None:
                continue  # the thread ended between the listing and the read
            switches = read_status('/proc/%d/task/%d/status' % (pid, tid),
                                   'voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches')
            self.threads[tid] = (stat[0], stat[1], switches)


def thread_table(pid, first, last):
    """Rows (label, share %, voluntary and involuntary switches per second) for every thread
    seen in either snapshot, busiest first."""
    wall = last.at - first.at
    rows = []
    tids = sorted(set(first.threads) | set(last.threads))
    # std::thread leaves the game thread with the program's own name, like the library threads
    # that SDL and the GL driver start without naming them; it is started last, once the
    # window and the sound device are open, so it is the newest of those.
    main_comm = (last.threads.get(pid) or first.threads.get(pid) or ('',))[0]
    namesakes = [t for t in tids if t != pid and (last.threads.get(t) or first.threads[t])[0]
                 == main_comm]
    game_tid = namesakes[-1] if namesakes else None
    for tid in tids:
        comm, cpu_end, sw_end = last.threads.get(tid, first.threads[tid])
        _, cpu_start, sw_start = first.threads.get(tid, (comm, 0.0, {}))
        role = ' (main thread)' if tid == pid else ' (game thread)' if tid == game_tid else ''
        label = '%s [%d]%s' % (comm, tid, role)
        if tid not in last.threads:
            label += ' (ended)'
        if tid not in first.threads:
            label += ' (new)'
        rates = [(sw_end.get(k, 0) - sw_start.get(k, 0)) / wall
                 for k in ('voluntary_ctxt_switches', 'nonvoluntary_ctxt_switches')]
        rows.append((label, 100 * (cpu_end - cpu_start) / wall, rates[0], rates[1]))
    rows.sort(key=lambda row: -row[1])
    return rows


# ---------------------------------------------------------------------------------------------
# The X display, keys and a look at the window


def start_xvfb(workdir):
    """Starts Xvfb on a free display number of its own choosing; returns (process, ':N')."""
    read_end, write_end = os.pipe()
    log_file = open(os.path.join(workdir, 'xvfb.log'), 'w')
    # -displayfd: Xvfb picks a free display number itself and writes it once it is ready, into a
    # pipe of this server's own. -noreset keeps it from starting over (and refusing clients
    # meanwhile) whenever its last client leaves.
    xvfb = subprocess.Popen(
        ['Xvfb', '-displayfd', str(write_end), '-noreset', '-screen', '0', '1280x1024x24',
         '-nolisten', 'tcp'], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=log_file)
    os.close(write_end)
    log_file.close()
    number = b''
    deadline = time.monotonic() + 20
    with os.fdopen(read_end, 'rb', buffering=0) as pipe:
        os.set_blocking(pipe.fileno(), False)
        while time.monotonic() < deadline and not number.endswith(b'\n'):
            if xvfb.poll() is not None:
                break
            try:
                chunk = pipe.read()
            except BlockingIOError:
                chunk = None
            if chunk:
                number += chunk
            else:
                time.sleep(0.05)
    display = ':' + number.decode().strip()
    # The server is up once a client gets in.
    while number.strip() and time.monotonic() < deadline and xvfb.poll() is None:
        probe = subprocess.run(['xdotool', 'getdisplaygeometry'],
                               env=dict(os.environ, DISPLAY=display),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if probe.returncode == 0:
            return xvfb, display
        time.sleep(0.05)
    xvfb.kill()
    xvfb.wait()
    with open(os.path.join(workdir, 'xvfb.log')) as f:
        raise Failure('Xvfb did not start: ' + (f.read().strip() or 'no display takes a client'))


def stop_xvfb(xvfb):
    xvfb.terminate()
    try:
        xvfb.wait(10)
    except subprocess.TimeoutExpired:
        xvfb.kill()
        xvfb.wait()


def stop_all(game, xvfb, *between):
    """Kills the game, stops each of between (a stop() each) and then Xvfb; skips those that
    never started (None)."""
    if game is not None:
        game.kill()
    for server in between:
        if server is not None:
            server.stop()
    if xvfb is not None:
        stop_xvfb(xvfb)


# What the window benchmarks share besides the window: their checks of the command line and
# the tools, and the lines that say how the game ended.

def bench_parser(doc):
    """The command line of a window benchmark: plonk first, described by doc's first paragraph."""
    parser = argparse.ArgumentParser(description=doc.split('\n\n')[0])
    parser.add_argument('plonk', help='the plonk executable (a release build)')
    return parser


def executable(who, given):
    """The absolute path of the plonk given, or None (said on stderr) when it cannot run."""
    path = os.path.abspath(given)
    if os.path.isfile(path) and os.access(path, os.X_OK):
        return path
    print('%s: %s is not an executable file' % (who, given), file=sys.stderr)
    return None


def missing_tool(who, tools, packages):
    """Whether one of tools is not installed (the first such said on stderr)."""
    for tool in tools:
        if subprocess.run(['sh', '-c', 'command -v ' + tool], capture_output=True).returncode:
            print('%s: %s is missing (packages: %s)' % (who, tool, packages), file=sys.stderr)
            return True
    return False


def print_end(game, still, when, code, how):
    print('  still autoplaying %s: %s' % (when, 'yes' if still else 'NO'))
    print('  ended by %s: exit code %s' % (how, code))
    errors = game.stderr()
    if errors:
        print('  plonk stderr: %s' % errors)


def xdotool(*args):
    return subprocess.run(['xdotool', *args], capture_output=True, text=True, timeout=20)


def press(*keys):
    xdotool('key', '--delay', '60', *keys)


def type_autoplay_code():
    # Alt held while the keypad digits are typed; the code enters the game when Alt goes up.
    xdotool('keydown', 'Alt_L')
    xdotool('key', '--delay', '60', 'KP_2', 'KP_5', 'KP_0')
    xdotool('keyup', 'Alt_L')


def find_windows():
    result = xdotool('search', '--name', '^%s$' % TITLE)
    return result.stdout.split() if result.returncode == 0 else []


class View:
    """One xwd capture of the window, read as the game's 320x200 picture: it is shown at 4:3 in
    the largest rectangle that fits, and each game pixel is read at its centre there."""

    def __init__(self, data):
        header = struct.unpack('>25I', data[:100])
        header_size, pixmap_format, width, height = header[0], header[2], header[4], header[5]
        byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
        masks, colours = header[14:17], header[19]
        if pixmap_format != 2 or bits_per_pixel not in (24, 32):
            raise Failure('unexpected xwd format %d/%d bpp' % (pixmap_format, bits_per_pixel))
        self.data, self.stride, self.bpp = data, bytes_per_line, bits_per_pixel // 8
        self.order = 'little' if byte_order == 0 else 'big'
        self.offset = header_size + colours * 12
        self.masks = [(m, (m & -m).bit_length() - 1) for m in masks]
        if width * 3 > height * 4:
            self.view_w, self.view_h = height * 4 // 3, height
        else:
            self.view_w, self.view_h = width, width * 3 // 4
        self.view_x, self.view_y = (width - self.view_w) // 2, (height - self.view_h) // 2

    def rgb(self, gx, gy):
        x = self.view_x + int((gx + 0.5) * self.view_w / WIDTH)
        y = self.view_y + int((gy + 0.5) * self.view_h / HEIGHT)
        i = self.offset + y * self.stride + x * self.bpp
        value = int.from_bytes(self.data[i:i + self.bpp], self.order)
        return tuple((value & mask) >> shift for mask, shift in self.masks)

    def is_colour(self, gx, gy, rgb, tolerance=40):
        return max(abs(a - b) for a, b in zip(self.rgb(gx, gy), rgb)) <= tolerance

    def paddle_left(self):
        """The paddle's left edge (its light-green outline along y 191), or None."""
        run = best = None
        for x in range(24, 312):
            if self.is_colour(x, 191, LIGHT_GREEN):
                run = x if run is None else run
                if x - run + 1 >= 40 and (best is None or best[1] < x - run + 1):
                    best = (run, x - run + 1)
            else:
                run = None
        return best[0] if best else None

    def exit_text_shown(self):
        # "Press a key to exit" in white along text row 23 (y 176..183) from x 8.
        hits = sum(1 for y in range(176, 184) for x in range(8, 160)
                   if self.is_colour(x, y, WHITE))
        return hits >= 60


class Game:
    """One run of plonk in its window."""

    def __init__(self, plonk, workdir, display, audio, render_driver):
        env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER='x11', SDL_AUDIODRIVER=audio)
        env.pop('WAYLAND_DISPLAY', None)
        # The measurement's own settings: none of the player's, and none written back to them.
        env['XDG_CONFIG_HOME'] = os.path.join(workdir, 'config')
        if audio == 'disk':
            env['SDL_DISKAUDIOFILE'] = os.path.join(workdir, 'sound.raw')
        if render_driver:
            env['SDL_RENDER_DRIVER'] = render_driver
        self.stderr_path = os.path.join(workdir, 'plonk.stderr')
        with open(self.stderr_path, 'w') as err:
            self.proc = subprocess.Popen([plonk], env=env, stdout=subprocess.DEVNULL, stderr=err)
        self.window = None

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read().strip()

    def check_running(self):
        if self.proc.poll() is not None:
            raise Failure('plonk ended early with %s: %s' % (self.proc.returncode, self.stderr()))

    def view(self):
        self.check_running()
        result = subprocess.run(['xwd', '-id', self.window, '-silent'], capture_output=True,
                                timeout=20)
        if result.returncode != 0 or len(result.stdout) < 100:
            return None
        return View(result.stdout)

    def find_window(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.check_running()
            for window in find_windows():
                self.window = window
                if self.view() is not None:
                    xdotool('windowfocus', window)  # no window manager: keys go to the focus
                    return
            time.sleep(0.1)
        raise Failure('no window titled %r within %d s' % (TITLE, timeout))

    def wait_for(self, what, condition, timeout, nudge=None, nudge_every=2.0):
        """Polls the window until condition(view) is true, pressing nudge() now and then."""
        deadline = time.monotonic() + timeout
        next_nudge = time.monotonic() + nudge_every
        while time.monotonic() < deadline:
            view = self.view()
            if view is not None:
                result = condition(view)
                if result:
                    return result
            if nudge is not None and time.monotonic() >= next_nudge:
                nudge()
                next_nudge = time.monotonic() + nudge_every
            time.sleep(0.05)
        raise Failure('%s not seen within %d s' % (what, timeout))

    def paddle_moves_by_itself(self, seconds):
        """Whether the paddle wanders with no key pressed, which only autoplay does."""
        seen = set()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            view = self.view()
            left = view.paddle_left() if view is not None else None
            if left is not None:
                seen.add(left)
                if len(seen) >= 3 and max(seen) - min(seen) >= 20:
                    return True
            time.sleep(0.1)
        return False

    def stop(self):
        """Escape, then a key once the exit text is up; SIGTERM if that does not end it.
        Returns (exit code, how it ended)."""
        how = 'Escape and a key'
        try:
            # The ball step's own key read may take the Escape first, so press it again until
            # the exit text shows.
            press('Escape')
            self.wait_for('exit text', View.exit_text_shown, 15, nudge=lambda: press('Escape'),
                          nudge_every=1.0)
            press('a')
            return self.proc.wait(10), how
        except (Failure, subprocess.TimeoutExpired) as problem:
            if self.proc.poll() is not None:
                return self.proc.returncode, how  # a nudge ended it
            how = 'SIGTERM (%s)' % problem
            self.proc.send_signal(signal.SIGTERM)
            try:
                return self.proc.wait(10), how
            except subprocess.TimeoutExpired:
                self.proc.kill()
                return self.proc.wait(), 'SIGKILL (did not end after SIGTERM)'

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


# ---------------------------------------------------------------------------------------------
# The run


def start_playing(game):
    game.find_window()
    log('window %s' % game.window)
    # Any key leaves the title; pressed again while the title still shows.
    press('space')
    game.wait_for('the paddle', View.paddle_left, 40, nudge=lambda: press('space'),
                  nudge_every=4)
    log('playing: the paddle is on the screen')
    # The code may be taken by the ball step's key read, which drops it: type it again then.
    # Each attempt is judged before the next, since a second code would switch autoplay off.
    for attempt in range(1, 5):
        type_autoplay_code()
        if game.paddle_moves_by_itself(6):
            log('autoplay on (attempt %d): the paddle moves by itself' % attempt)
            return
        log('autoplay attempt %d: the paddle did not move' % attempt)
    raise Failure('with Alt 250 typed the paddle does not move by itself')


def measure(game, xvfb, seconds):
    """CPU shares of plonk (whole and per thread) and of Xvfb over the next seconds, and
    the peak memory. /proc counts in clock ticks (1/100 s), so the whole window is measured
    from its two ends; the once-a-second figures only show how even the load is."""
    pid = game.proc.pid
    first, first_x = Snapshot(pid), Snapshot(xvfb.pid)
    totals = []  # plonk's share in each second of the window
    previous = first
    end = first.at + seconds
    while True:
        now = time.monotonic()
        if now >= end:
            break
        time.sleep(min(1.0, end - now))
        game.check_running()
        snap = Snapshot(pid)
        totals.append(100 * (snap.total - previous.total) / (snap.at - previous.at))
        previous = snap
    last, last_x = previous, Snapshot(xvfb.pid)
    memory = read_status('/proc/%d/status' % pid, 'VmHWM', 'VmRSS')
    memory_x = read_status('/proc/%d/status' % xvfb.pid, 'VmHWM')
    wall = last.at - first.at
    return {
        'wall': wall,
        'total': 100 * (last.total - first.total) / wall,
        'per_second': totals,
        'threads': thread_table(pid, first, last),
        'xvfb': 100 * (last_x.total - first_x.total) / (last_x.at - first_x.at),
        'hwm': memory.get('VmHWM'),
        'rss': memory.get('VmRSS'),
        'xvfb_hwm': memory_x.get('VmHWM'),
    }


def report(figures, args):
    print()
    print('plonk CPU share while playing (autoplay), in % of one core')
    print('  command:        %s' % ' '.join(['python3'] + sys.argv))
    print('  audio driver:   %s%s' % (args.audio, ' (SDL_DISKAUDIOFILE in a temporary folder)'
                                      if args.audio == 'disk' else ''))
    print('  render driver:  %s' % (args.render_driver or "SDL's choice"))
    print('  wall seconds:   %.2f (after %.0f s of settling)' % (figures['wall'], args.settle))
    each = figures['per_second']
    spread = ('; each second %.1f..%.1f, median %.1f' %
              (min(each), max(each), statistics.median(each))) if each else ''
    print('  plonk total:    %.1f %%%s' % (figures['total'], spread))
    print('  per thread:                                   cpu %   wakes/s  preempted/s')
    idle = []
    for label, share, voluntary, involuntary in figures['threads']:
        if share < 0.05 and voluntary + involuntary < 0.5:
            idle.append(label.split(' ')[0])
            continue
        print('    %-42s %6.1f  %8.0f  %11.0f' % (label, share, voluntary, involuntary))
    if idle:
        names = sorted(set(idle))
        print('    and %d idle threads (%s)' % (len(idle), ', '.join(
            '%s x%d' % (n, idle.count(n)) if idle.count(n) > 1 else n for n in names)))
    print('    (wakes/s: voluntary context switches, each a sleep that ended; preempted/s:')
    print('    involuntary ones. A thread that spins shows CPU with few wakes.)')
    threads = [label.split(' ')[0] for label, _, _, _ in figures['threads']]
    rasteriser = [t for t in threads if t.startswith(('llvmpipe', 'lp:', 'softpipe'))]
    print('  threads:        %d, of which OpenGL rasteriser threads %d' %
          (len(threads), len(rasteriser)))
    print('  Xvfb (drawing): %.1f %%' % figures['xvfb'])
    print('  peak RSS:       %s kB (VmHWM; VmRSS at the end %s kB); Xvfb VmHWM %s kB' %
          (figures['hwm'], figures['rss'], figures['xvfb_hwm']))


def main():
    parser = bench_parser(__doc__)
    parser.add_argument('--seconds', type=float, default=60, help='measurement window (60)')
    parser.add_argument('--settle', type=float, default=5,
                        help='seconds of play with autoplay on before measuring (5)')
    parser.add_argument('--audio', choices=('disk', 'dummy'), default='disk',
                        help="SDL's audio driver (disk)")
    parser.add_argument('--render-driver', default='',
                        help='SDL_RENDER_DRIVER for the window (default: SDL chooses)')
    args = parser.parse_args()
    plonk = executable('cpu', args.plonk)
    if plonk is None:
        return 1
    if args.seconds <= 0 or args.settle < 0:
        print('cpu: --seconds wants a positive number, --settle one of 0 or more',
              file=sys.stderr)
        return 1
    if missing_tool('cpu', ('Xvfb', 'xdotool', 'xwd'), 'xvfb xdotool x11-apps'):
        return 1

    status = 1
    with tempfile.TemporaryDirectory(prefix='plonk-cpu.') as workdir:
        xvfb = game = None
        try:
            xvfb, display = start_xvfb(workdir)
            log('Xvfb %d on display %s' % (xvfb.pid, display))
            os.environ['DISPLAY'] = display  # for xdotool and xwd
            game = Game(plonk, workdir, display, args.audio, args.render_driver)
            log('plonk %d' % game.proc.pid)
            start_playing(game)
            time.sleep(args.settle)
            log('measuring for %.0f s' % args.seconds)
            figures = measure(game, xvfb, args.seconds)
            # Still playing by itself at the end? (A lost code or a stuck game would idle.)
            still = game.paddle_moves_by_itself(6)
            code, how = game.stop()
            report(figures, args)
            print_end(game, still, 'after the window', code, how)
            status = 0 if code == 0 and still and how == 'Escape and a key' else 1
        except Failure as failure:
            print('cpu: FAILED: %s' % failure, file=sys.stderr, flush=True)
        finally:
            stop_all(game, xvfb)
    return status


if __name__ == '__main__':
    sys.exit(main())
