#!/usr/bin/env python3
"""Soak run of the real window: autoplay for half an hour, watching memory, threads and files.

    python3 bench/soak_window.py PLONK_EXE [--minutes 30]

The game runs in its window on a virtual X display of its own (Xvfb) and plays its sound through
a PulseAudio daemon of its own (its own runtime folder, no system configuration, a null sink).
The script leaves the title, switches autoplay on (Alt held while 2 5 0 is typed on the keypad,
as bench/cpu_share.py does) and restarts the stage with Backspace every 20 s, so that the game
never reaches the champion screen (a stage takes 43 s of play at the least). Once a minute it
reads the process's resident memory (VmRSS) and thread count from /proc/PID/status and counts
its open descriptors in /proc/PID/fd. At the end it prints a table, checks that the paddle still
moves by itself, leaves the game with Escape and a key, and checks that the run stayed flat: the
mean of each figure over the last ten minutes within 2% of the mean over the first ten (the
first and the last half with fewer than twenty minutes).

Needs Xvfb, xdotool, xwd, pulseaudio and pactl (packages xvfb, xdotool, x11-apps, pulseaudio,
pulseaudio-utils) and Linux's /proc. Standard library only. Exit code 0 when the run held up, 1
when a check failed (the message says which), 2 for a bad command line.
"""

import os
import subprocess
import sys
import tempfile
import time

import cpu_share
from cpu_share import Failure, View

RESTART_EVERY = 20.0  # seconds of play between two Backspaces
FLAT = 0.02


def log(message):
    print('soak-window: ' + message, flush=True)


class Pulse:
    """A PulseAudio daemon for this run alone."""

    def __init__(self, workdir):
        runtime = os.path.join(workdir, 'runtime')
        os.makedirs(runtime, mode=0o700)
        client_conf = os.path.join(workdir, 'client.conf')
        with open(client_conf, 'w') as f:
            f.write('autospawn = no\n')
        self.env = {'XDG_RUNTIME_DIR': runtime,
                    'PULSE_RUNTIME_PATH': os.path.join(runtime, 'pulse'),
                    'PULSE_STATE_PATH': os.path.join(workdir, 'state'),
                    'PULSE_CLIENTCONFIG': client_conf, 'HOME': workdir}
        env = dict(os.environ, **self.env)
        env.pop('PULSE_SERVER', None)
        with open(os.path.join(workdir, 'pulse.log'), 'w') as out:
            self.proc = subprocess.Popen(
                ['pulseaudio', '-n', '--daemonize=no', '--exit-idle-time=-1',
                 '--use-pid-file=no', '--log-target=stderr',
                 '--load=module-null-sink sink_name=plonk_soak',
                 '--load=module-native-protocol-unix auth-anonymous=1'],
                env=env, stdout=out, stderr=out)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise Failure('pulseaudio ended with %s' % self.proc.returncode)
            if subprocess.run(['pactl', 'info'], env=env, capture_output=True).returncode == 0:
                return
            time.sleep(0.1)
        raise Failure('the PulseAudio daemon did not answer within 15 s')

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def sample(pid):
    figures = {}
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            name, _, value = line.partition(':')
            if name == 'VmRSS':
                figures['rss_kib'] = int(value.split()[0])
            elif name == 'Threads':
                figures['threads'] = int(value)
    figures['fds'] = len(os.listdir('/proc/%d/fd' % pid))
    return figures


def flat_checks(samples):
    """(name, first mean, last mean, within) for each figure."""
    window = min(10, len(samples) // 2)
    first, last = samples[:window], samples[-window:]
    rows = []
    for name in ('rss_kib', 'threads', 'fds'):
        a = sum(s[name] for s in first) / window
        b = sum(s[name] for s in last) / window
        rows.append((name, a, b, abs(b - a) <= FLAT * a))
    return window, rows


def main():
    parser = cpu_share.bench_parser(__doc__)
    parser.add_argument('--minutes', type=int, default=30, help='how long to play (30)')
    args = parser.parse_args()
    plonk = cpu_share.executable('soak-window', args.plonk)
    if plonk is None:
        return 2
    if args.minutes < 2:
        print('soak-window: --minutes wants 2 or more', file=sys.stderr)
        return 2
    if cpu_share.missing_tool('soak-window', ('Xvfb', 'xdotool', 'xwd', 'pulseaudio', 'pactl'),
                              'xvfb xdotool x11-apps pulseaudio pulseaudio-utils'):
        return 1

    status = 1
    with tempfile.TemporaryDirectory(prefix='plonk-soak-window.') as workdir:
        xvfb = pulse = game = None
        try:
            xvfb, display = cpu_share.start_xvfb(workdir)
            os.environ['DISPLAY'] = display
            pulse = Pulse(workdir)
            os.environ.update(pulse.env)
            game = cpu_share.Game(plonk, workdir, display, 'pulseaudio', '')
            log('Xvfb on %s, pulseaudio %d, plonk %d' % (display, pulse.proc.pid, game.proc.pid))
            cpu_share.start_playing(game)

            samples = []
            start = time.monotonic()
            next_restart = start + RESTART_EVERY
            print('%7s %10s %8s %5s' % ('minute', 'RSS KiB', 'threads', 'fds'), flush=True)
            for minute in range(1, args.minutes + 1):
                while time.monotonic() < start + 60 * minute:
                    game.check_running()
                    if time.monotonic() >= next_restart:
                        # Twice: one of two keys typed together reaches the key table.
                        cpu_share.press('BackSpace', 'BackSpace')
                        next_restart += RESTART_EVERY
                    time.sleep(min(1.0, max(0.0, start + 60 * minute - time.monotonic())))
                figures = sample(game.proc.pid)
                samples.append(figures)
                print('%7d %10d %8d %5d' % (minute, figures['rss_kib'], figures['threads'],
                                            figures['fds']), flush=True)

            still = game.paddle_moves_by_itself(6)
            code, how = game.stop()
            window, rows = flat_checks(samples)
            print('first %d minutes against the last %d (means):' % (window, window))
            for name, a, b, ok in rows:
                print('  %-8s %10.1f %10.1f  %+.2f%%  %s'
                      % (name, a, b, 100 * (b - a) / a, 'flat' if ok else 'NOT FLAT'))
            cpu_share.print_end(game, still, 'at the end', code, how)
            status = 0 if code == 0 and still and all(ok for *_, ok in rows) else 1
        except Failure as failure:
            print('soak-window: FAILED: %s' % failure, file=sys.stderr, flush=True)
        finally:
            cpu_share.stop_all(game, xvfb, pulse)
    return status


if __name__ == '__main__':
    sys.exit(main())
