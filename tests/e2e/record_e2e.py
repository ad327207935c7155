"""Recordings into whatever the player names, and onto a disk that fills, under Xvfb.

    record_e2e.py PLONK_EXE PLONK_REPLAY_EXE WORKDIR [SMALL_DIR]     (DISPLAY names the X server)

- into a FIFO read by cat, and into /dev/stdout as a pipe and as a file: the recording arrives
  whole, ends with the period of the close, and replays with no complaint.
- into a FIFO no one reads: plonk says so and exits 2 at once, before any window;
- into /dev/stdout, /dev/fd/1 and -, standard output appended to a log (>> log): the log keeps
  what it held and the recording follows it, whole;
- into a file another plonk is recording into: refused before any window, naming the file,
  exit 2, and the first recording stays whole;
- onto a disk whose every sync takes 5 s (PLONK_SLOW_SYNC, an LD_PRELOAD library): the close
  waits for it, every line arrives and nothing is said;
- onto SMALL_DIR, a 64 KB file system the caller mounted, filled while the game records: one
  message on standard error and in the title ("the game goes on unrecorded"), the game goes
  on, and the file holds whole lines only and replays. Skipped, saying so, with no SMALL_DIR.
Every check polls with a timeout.
"""

import errno
import os
import re
import signal
import subprocess
import sys
import threading
import time

from e2e_driver import Failure, Game, caption_colour, log, paddle_left, press, run_checks, xdotool

HEADER = '# A session of plonk, '
UNRECORDED = 'the game goes on unrecorded'


def replay(replay_exe, path, outdir):
    """plonk-replay on a recording: its last line on standard output and its standard error."""
    result = subprocess.run([replay_exe, path, outdir], capture_output=True, text=True,
                            timeout=120)
    if result.returncode != 0:
        raise Failure('plonk-replay %s: exit %d: %s' % (path, result.returncode, result.stderr))
    return result.stdout.strip().splitlines()[-1], result.stderr


def play_and_close(game, shot=False):
    """A few keys at the title and in the stage (and F12 if shot), then the quit request (as
    closing does)."""
    game.find_window()
    game.wait_for('title caption', caption_colour, 20)
    press('a')
    game.wait_for('paddle', paddle_left, 40, nudge=lambda: press('a'), nudge_every=4)
    press('Left', 'Left', 'Right', 'numbersign', 'space')
    if shot:
        press('F12')
        deadline = time.monotonic() + 15
        while 'screenshot saved' not in game.stderr():
            if time.monotonic() > deadline:
                raise Failure('%s: F12 told nothing on standard error: %r'
                              % (game.name, game.stderr()))
            time.sleep(0.1)
    game.proc.send_signal(signal.SIGTERM)
    code = game.wait_exit(15)
    if code != 0:
        raise Failure('%s: exit code %s: %s' % (game.name, code, game.stderr()))


def check_whole(replay_exe, workdir, name, text, stderr):
    """The recording came whole: header, the keys, the close's stop; it replays to that stop."""
    if not text.startswith(HEADER) or not text.endswith(' stop\n') or ' key Left\n' not in text:
        raise Failure('%s: the recording is not whole: %r' % (name, text[-200:]))
    if 'cannot write' in stderr or 'plonk:' in text:
        raise Failure('%s: %s' % (name, stderr))
    path = os.path.join(workdir, name + '-recording.txt')
    with open(path, 'w') as f:
        f.write(text)
    summary, complaint = replay(replay_exe, path, os.path.join(workdir, name + '-replay'))
    stop = int(text.splitlines()[-1].split()[0])
    if summary != 'stopped at %d' % stop or complaint:
        raise Failure('%s: the replay says %r, %r' % (name, summary, complaint))
    log('%s: %d bytes, whole, replayed to %s' % (name, len(text), summary))


def into_fifo(plonk, replay_exe, workdir):
    fifo = os.path.join(workdir, 'recording.fifo')
    os.mkfifo(fifo)
    copy = os.path.join(workdir, 'fifo-copy.txt')
    with open(copy, 'w') as out:
        cat = subprocess.Popen(['cat', fifo], stdout=out)
    game = Game(plonk, workdir, 'fifo', args=['--record', fifo])
    try:
        play_and_close(game)
        cat.wait(15)
    finally:
        game.kill()
        cat.kill()
    with open(copy) as f:
        check_whole(replay_exe, workdir, 'a FIFO read by cat', f.read(), game.stderr())


def into_stdout(plonk, replay_exe, workdir):
    """The recording has standard output to itself: F12's notice goes to standard error."""
    os.makedirs(os.path.join(workdir, 'shots'), exist_ok=True)
    shots = ['--shots', os.path.join(workdir, 'shots')]
    # A pipe: what plonk's standard output carries.
    game = Game(plonk, workdir, 'stdout-pipe', args=['--record', '/dev/stdout', *shots],
                stdout=subprocess.PIPE)
    received = []
    reader = threading.Thread(target=lambda: received.append(game.proc.stdout.read()))
    reader.start()
    try:
        play_and_close(game, shot=True)
    finally:
        game.kill()
        reader.join(15)
    check_whole(replay_exe, workdir, '/dev/stdout into a pipe', received[0].decode(),
                game.stderr())

    # A file standard output was sent to.
    game = Game(plonk, workdir, 'stdout-file', args=['--record', '/dev/stdout', *shots])
    try:
        play_and_close(game, shot=True)
    finally:
        game.kill()
    check_whole(replay_exe, workdir, '/dev/stdout into a file', game.stdout(), game.stderr())


def refused(plonk, workdir, name, args, want):
    """plonk stops before any window: exit 2, and want as its one line."""
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(workdir, name + '.config'))
    result = subprocess.run([plonk, *args], capture_output=True, text=True, timeout=10, env=env)
    if result.returncode != 2 or result.stderr != want + '\n':
        raise Failure('%s: exit %d, said %r, not %r' % (name, result.returncode, result.stderr,
                                                        want))
    log('%s: %r, exit 2' % (name, want))


def into_unread_fifo(plonk, workdir):
    fifo = os.path.join(workdir, 'unread.fifo')
    os.mkfifo(fifo)
    refused(plonk, workdir, 'unread FIFO', ['--record', fifo],
            'plonk: cannot write the recording %s: no one is reading FIFO' % fifo)


def appended_to_log(plonk, replay_exe, workdir):
    """>> log: the recording goes after what the log held, through descriptor 1."""
    earlier = 'an earlier line of the log\n'
    for name, label in (('/dev/stdout', 'stdout'), ('/dev/fd/1', 'fd1'), ('-', 'dash')):
        path = os.path.join(workdir, 'appended.log')
        with open(path, 'w') as f:
            f.write(earlier)
        with open(path, 'a') as out:
            game = Game(plonk, workdir, 'appended', args=['--record', name], stdout=out)
            try:
                play_and_close(game)
            finally:
                game.kill()
        with open(path) as f:
            text = f.read()
        if not text.startswith(earlier):
            raise Failure('%s >> log: the log lost its earlier text: %r' % (name, text[:200]))
        check_whole(replay_exe, workdir, 'appended-' + label, text[len(earlier):], game.stderr())


def two_plonks_one_file(plonk, replay_exe, workdir):
    record = os.path.join(workdir, 'shared.txt')
    first = Game(plonk, workdir, 'first', args=['--record', record])
    try:
        first.find_window()
        first.wait_for('title caption', caption_colour, 20)
        refused(plonk, workdir, 'a second plonk on one file', ['--record', record],
                'plonk: cannot write the recording %s: another plonk is recording into it'
                % record)
        play_and_close(first)
    finally:
        first.kill()
    with open(record) as f:
        check_whole(replay_exe, workdir, 'first-of-two', f.read(), first.stderr())


def onto_slow_disk(plonk, replay_exe, workdir, library):
    record = os.path.join(workdir, 'slow.txt')
    env = {'LD_PRELOAD': library, 'PLONK_SLOW_SYNC_SECONDS': '5',
           'ASAN_OPTIONS': 'verify_asan_link_order=0'}
    game = Game(plonk, workdir, 'slow', extra_env=env, args=['--record', record])
    try:
        start = time.monotonic()
        play_and_close(game)
        took = time.monotonic() - start
    finally:
        game.kill()
    with open(record) as f:
        check_whole(replay_exe, workdir, 'slow-disk', f.read(), game.stderr())
    log('a disk syncing in 5 s: the session and its close took %.1f s' % took)


def fill(folder):
    """Fills the file system of folder to the last byte."""
    with open(os.path.join(folder, 'filler'), 'wb', buffering=0) as f:
        for size in (65536, 4096, 512, 1):
            try:
                while True:
                    f.write(b'\0' * size)
            except OSError as e:
                if e.errno != errno.ENOSPC:
                    raise


def onto_full_disk(plonk, replay_exe, workdir, small):
    record = os.path.join(small, 'recording.txt')
    game = Game(plonk, workdir, 'full', args=['--record', record])
    try:
        game.find_window()
        game.wait_for('title caption', caption_colour, 20)
        press('a')
        game.wait_for('paddle', paddle_left, 40, nudge=lambda: press('a'), nudge_every=4)
        fill(small)
        # Keys until the file's last block is full and the writer gives up.
        deadline = time.monotonic() + 90
        while UNRECORDED not in game.stderr():
            if time.monotonic() > deadline:
                raise Failure('full disk: no message within 90 s: %r' % game.stderr())
            xdotool('key', '--delay', '8', *(['Left', 'Right'] * 40))
        message = [l for l in game.stderr().splitlines() if UNRECORDED in l]
        want = 'plonk: cannot write the recording %s: No space left on device; %s' % (
            record, UNRECORDED)
        if message != [want]:
            raise Failure('full disk: standard error says %r' % message)
        deadline = time.monotonic() + 10
        while UNRECORDED not in xdotool('getwindowname', game.window).stdout:
            if time.monotonic() > deadline:
                raise Failure('full disk: the title is %r'
                              % xdotool('getwindowname', game.window).stdout)
            time.sleep(0.1)
        title = xdotool('getwindowname', game.window).stdout.strip()

        # The game goes on: the paddle still follows the keys.
        before = game.wait_for('paddle', paddle_left, 10)
        def moved_from_before(view):
            left = paddle_left(view)
            return left if left is not None and left != before else None

        keys = ['Left'] * 8 if before > 100 else ['Right'] * 8
        moved = game.wait_for('paddle moved', moved_from_before, 20, nudge=lambda: press(*keys),
                              nudge_every=1)
        game.proc.send_signal(signal.SIGTERM)
        code = game.wait_exit(15)
    finally:
        game.kill()
    if code != 0:
        raise Failure('full disk: exit code %s: %s' % (code, game.stderr()))
    told = [l for l in game.stderr().splitlines() if 'recording' in l]
    if told != [want]:
        raise Failure('full disk: told more than once: %r' % told)
    with open(record) as f:
        text = f.read()
    if not text.startswith(HEADER) or not text.endswith('\n') or \
            not re.fullmatch(r'\d+ key (Left|Right)', text.splitlines()[-1]):
        raise Failure('full disk: the file does not end with a whole line: %r' % text[-100:])
    summary, complaint = replay(replay_exe, record, os.path.join(workdir, 'full-replay'))
    if complaint:
        raise Failure('full disk: the replay complains: %r' % complaint)
    log('full disk: %r in the title and once on standard error; the paddle still moves (%d to '
        '%d); the file, %d bytes of whole lines, replays to %s'
        % (title, before, moved, len(text), summary))


def main():
    plonk, replay_exe, workdir = sys.argv[1:4]
    small = sys.argv[4] if len(sys.argv) > 4 and sys.argv[4] else None

    def checks():
        into_fifo(plonk, replay_exe, workdir)
        into_stdout(plonk, replay_exe, workdir)
        into_unread_fifo(plonk, workdir)
        appended_to_log(plonk, replay_exe, workdir)
        two_plonks_one_file(plonk, replay_exe, workdir)
        library = os.environ.get('PLONK_SLOW_SYNC')
        if library:
            onto_slow_disk(plonk, replay_exe, workdir, library)
        else:
            log('SKIPPED the slow disk: PLONK_SLOW_SYNC names no library')
        if small:
            onto_full_disk(plonk, replay_exe, workdir, small)
        else:
            log('SKIPPED the full disk: no 64 KB tmpfs could be mounted (needs root)')

    return run_checks(checks, 'all recording checks passed')


if __name__ == '__main__':
    sys.exit(main())
