"""The sound server going away under a playing window, and coming back.

    pulse_e2e.py PLONK_EXE WORKDIR        (DISPLAY must name a running X server)

Starts a PulseAudio daemon of its own (its own runtime folder, no system configuration, a null
sink), plays plonk's window through it, kills the daemon and starts it again: plonk says once
that the sound went away, its sound is back (a sink input of plonk's process) within 3 s of the
daemon's return, and the game's periods kept pace with the wall clock throughout, read from
the periods at which a --record file took keys pressed before, during and after the outage.
Then a game started before any sound server (SDL left to probe every driver, ALSA's included):
plonk says once, in plain words, that there is no sound server or device, prints nothing per
try (no ALSA lines), and its sound is there within 3 s of the daemon's start.
Everything that waits polls with a timeout.
"""

import os
import re
import signal
import subprocess
import sys
import time

from e2e_driver import TITLE, Failure, xdotool

PERIODS_PER_SECOND = 1193182 / 2048
# How far the game's periods may stray from the wall clock between two keys (xdotool's own
# start-up and a busy machine included).
PACE_TOLERANCE = 0.25
BACK_WITHIN = 3.0


def poll(what, condition, timeout, every=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(every)
    raise Failure('%s not within %g s' % (what, timeout))


class Pulse:
    """A PulseAudio daemon that only this test talks to."""

    def __init__(self, workdir):
        self.workdir = workdir
        runtime = os.path.join(workdir, 'runtime')
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        client_conf = os.path.join(workdir, 'client.conf')
        with open(client_conf, 'w') as f:
            # A client must never start a daemon of its own while ours is down.
            f.write('autospawn = no\n')
        self.env = dict(os.environ, XDG_RUNTIME_DIR=runtime,
                        PULSE_RUNTIME_PATH=os.path.join(runtime, 'pulse'),
                        PULSE_STATE_PATH=os.path.join(workdir, 'state'),
                        PULSE_CLIENTCONFIG=client_conf, HOME=workdir)
        self.env.pop('PULSE_SERVER', None)
        self.proc = None
        self.starts = 0

    def start(self):
        self.starts += 1
        log = open(os.path.join(self.workdir, 'pulse-%d.log' % self.starts), 'w')
        # Without a display it never tries to start a D-Bus session on the test's X server.
        daemon_env = {k: v for k, v in self.env.items() if k != 'DISPLAY'}
        self.proc = subprocess.Popen(
            ['pulseaudio', '-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
             '--log-target=stderr', '--load=module-null-sink sink_name=plonk_test',
             '--load=module-native-protocol-unix auth-anonymous=1'],
            env=daemon_env, stdout=log, stderr=log)
        log.close()
        poll('the PulseAudio daemon answering', self.answers, 15)

    def answers(self):
        if self.proc.poll() is not None:
            raise Failure('pulseaudio ended with %s (see %s)' % (self.proc.returncode,
                                                                  self.workdir))
        return self.pactl('info').returncode == 0

    def kill(self):
        self.proc.kill()
        self.proc.wait(timeout=10)

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.kill()

    def pactl(self, *args):
        return subprocess.run(['pactl', *args], env=self.env, capture_output=True, text=True,
                              timeout=10)

    def sink_input_of(self, pid):
        listing = self.pactl('list', 'sink-inputs')
        return listing.returncode == 0 and (
            'application.process.id = "%d"' % pid) in listing.stdout


def server_started_after_the_game(plonk, workdir):
    folder = os.path.join(workdir, 'late')
    os.makedirs(folder, exist_ok=True)
    pulse = Pulse(folder)
    game = None
    try:
        stderr_path = os.path.join(folder, 'plonk.stderr')
        env = dict(pulse.env, SDL_VIDEODRIVER='x11')
        env.pop('SDL_AUDIODRIVER', None)
        env['ASAN_OPTIONS'] = ':'.join(filter(None, [env.get('ASAN_OPTIONS'), 'detect_leaks=0']))
        with open(stderr_path, 'w') as err:
            game = subprocess.Popen([plonk], env=env, stdout=subprocess.DEVNULL, stderr=err)

        def stderr():
            with open(stderr_path) as f:
                return f.read()

        def window():
            if game.poll() is not None:
                raise Failure('plonk ended with %s: %s' % (game.returncode, stderr()))
            found = xdotool('search', '--pid', str(game.pid), '--name', '^%s$' % TITLE)
            return found.returncode == 0 and bool(found.stdout)

        poll('plonk\'s window', window, 30)
        poll('plonk telling there is no sound', lambda: 'no sound server or device' in stderr(),
             10)
        time.sleep(2.5)  # a few quiet tries
        started = time.monotonic()
        pulse.start()
        poll('plonk\'s sound', lambda: pulse.sink_input_of(game.pid), 10)
        came = time.monotonic() - started
        if came > BACK_WITHIN:
            raise Failure('the sound came %.2f s after the daemon, more than %g s'
                          % (came, BACK_WITHIN))
        game.send_signal(signal.SIGTERM)
        code = game.wait(timeout=20)
        if code != 0:
            raise Failure('plonk ended with %s: %s' % (code, stderr()))
        want = ['plonk: no sound server or device: playing in silence until one starts',
                'plonk: found a sound device: the sound plays from now on']
        if stderr().splitlines() != want:
            raise Failure('a server started after the game: standard error says %r, not %r'
                          % (stderr(), want))
        print('pulse e2e: a server started after the game: its sound %.2f s after the daemon'
              % came)
    finally:
        if game is not None and game.poll() is None:
            game.kill()
            game.wait()
        pulse.stop()


def main():
    plonk, workdir = sys.argv[1:3]
    pulse = Pulse(workdir)
    game = None
    try:
        pulse.start()
        record = os.path.join(workdir, 'session.txt')
        stderr_path = os.path.join(workdir, 'plonk.stderr')
        env = dict(pulse.env, SDL_AUDIODRIVER='pulseaudio', SDL_VIDEODRIVER='x11')
        # As in the other window tests: in a sanitizer build, the X, D-Bus and PulseAudio
        # libraries' own leftovers at exit are not the game's leaks; memory errors still count.
        env['ASAN_OPTIONS'] = ':'.join(filter(None, [env.get('ASAN_OPTIONS'), 'detect_leaks=0']))
        with open(stderr_path, 'w') as err:
            game = subprocess.Popen([plonk, '--record', record], env=env,
                                    stdout=subprocess.DEVNULL, stderr=err)

        def stderr():
            with open(stderr_path) as f:
                return f.read()

        def window():
            if game.poll() is not None:
                raise Failure('plonk ended with %s: %s' % (game.returncode, stderr()))
            found = xdotool('search', '--pid', str(game.pid), '--name', '^%s$' % TITLE)
            return found.stdout.split()[0] if found.returncode == 0 and found.stdout else None

        win = poll('plonk\'s window', window, 30)
        xdotool('windowfocus', win)
        poll('a sink input of plonk\'s', lambda: pulse.sink_input_of(game.pid), 10)

        def started():
            with open(record) as f:
                return any(line.startswith('clock ') for line in f)

        # Keys typed before the game's first period are taken at its first wait, not when
        # typed: the clock line is written as the game starts.
        poll('the recording\'s clock line', started, 30)
        time.sleep(0.3)

        presses = []  # (key, wall time)

        def press(key):
            xdotool('windowfocus', win)
            presses.append((key, time.monotonic()))
            xdotool('key', key)

        press('shift')
        time.sleep(0.5)
        pulse.kill()
        poll('plonk telling the sound went away', lambda: 'went away' in stderr(), 10)
        press('ctrl')
        time.sleep(1.0)
        restarted = time.monotonic()
        pulse.start()
        poll('plonk\'s sound back', lambda: pulse.sink_input_of(game.pid), 10)
        back = time.monotonic() - restarted
        if back > BACK_WITHIN:
            raise Failure('the sound came back %.2f s after the daemon, more than %g s'
                          % (back, BACK_WITHIN))
        press('shift')
        time.sleep(0.3)

        game.send_signal(signal.SIGTERM)
        code = game.wait(timeout=20)
        if code != 0:
            raise Failure('plonk ended with %s: %s' % (code, stderr()))
        messages = stderr()
        for line, count in (('plonk: the sound device went away', 1),
                            ('plonk: the sound device is back', 1)):
            if messages.count(line) != count:
                raise Failure('"%s" said %d times, not %d: %s'
                              % (line, messages.count(line), count, messages))

        with open(record) as f:
            keys = [int(m.group(1)) for m in re.finditer(r'^(\d+) key \w+$', f.read(), re.M)]
        if len(keys) != len(presses):
            raise Failure('%d keys recorded for %d pressed' % (len(keys), len(presses)))
        for i in range(1, len(keys)):
            game_seconds = (keys[i] - keys[0]) / PERIODS_PER_SECOND
            wall_seconds = presses[i][1] - presses[0][1]
            if abs(game_seconds - wall_seconds) > PACE_TOLERANCE:
                raise Failure('key %d came %.3f s of game time after the first, %.3f s of wall '
                              'time: the game lost its pace' % (i, game_seconds, wall_seconds))
        print('pulse e2e: sound back %.2f s after the daemon; periods kept pace' % back)
    finally:
        if game is not None and game.poll() is None:
            game.kill()
            game.wait()
        pulse.stop()


if __name__ == '__main__':
    try:
        main()
        server_started_after_the_game(sys.argv[1], sys.argv[2])
    except Failure as failure:
        print('pulse e2e: %s' % failure, file=sys.stderr)
        sys.exit(1)
