"""Watching a committed recording in the real window under Xvfb, checked against the runner.

    watch_e2e.py PLONK_EXE PLONK_REPLAY_EXE RECORDING WORKDIR     (DISPLAY names the X server)

- seeks: paused at the start, then forwards and backwards by the seek keys, across stage
  changes and to the end and back: after each, the title names the period the keys lead to,
  and the window shows the runner's shot at that period, pixel for pixel.
- speed: at x4 the title moves through 20 s of the game in 5 s of real time, within 10%, in
  silence; back at x1 the tones sound again.
- take over: paused midway, T, a few keys, Escape's exit screen, closed: the --record file
  starts with the recording's keys up to the period taken over and replays to the window's
  last picture.
- a finished game: played in the window to its end (Escape, then a key) with --record, then
  watched: End, and a minute on from 5 s before the end, show the runner's shot at the
  period before the end, the title at the total; 5 s back shows the runner's shot there.
Every check polls with a timeout.
"""

import json
import os
import signal
import sys
import time

import audio_check
from e2e_driver import Failure, exit_text_shown, log, run_checks
from session_e2e import (Session, escape_and_compare, keys, leave_title, recording_lines, replay,
                         same_picture, with_shots)

PIT = 1193182
SCALE = 3


def periods_of(seconds):
    return (seconds * PIT + 1024) // 2048


FIVE, MINUTE = periods_of(5), periods_of(60)


def time_text(period):
    tenths = (period * 20480 + PIT // 2) // PIT  # to the nearest tenth
    return '%02d:%02d.%d' % (tenths // 600, tenths // 10 % 60, tenths % 10)


def seconds_in(title):
    """The position a title names, in seconds (None for a title that is not a position)."""
    fields = title.split()
    if len(fields) < 4 or fields[0] != 'replay':
        return None
    minutes, seconds = fields[1].split(':')
    return int(minutes) * 60 + float(seconds)


def last_period(lines):
    stops = [int(l.split()[0]) for l in lines if l.endswith(' stop') and l[:1].isdigit()]
    if not stops:
        raise Failure('the committed recording has no stop line')
    return stops[0]


def sound_written(session):
    """How many samples the disk audio driver has written so far."""
    return os.path.getsize(session.audio) // 4 if os.path.exists(session.audio) else 0


def wait_title(session, what, condition, timeout=20):
    deadline = time.monotonic() + timeout
    title = ''
    while time.monotonic() < deadline:
        title = session.title()
        if condition(title):
            return title
        time.sleep(0.02)
    raise Failure('%s: the title stayed %r' % (what, title))


def wait_picture(session, png, what, timeout=10):
    """The window comes to show the PNG (the first present after a seek may lag a little)."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            same_picture(session.grab(), png, what)
            return
        except Failure:
            if time.monotonic() >= deadline:
                raise
            time.sleep(0.1)


def start(plonk, workdir, name, recording, extra=()):
    session = Session(plonk, workdir, name, ['--scale', str(SCALE), '--play', recording, *extra])
    session.find_window()
    wait_title(session, name + ': playing', lambda t: t.startswith('replay 00:'))
    return session


def close(session, what):
    # A quit request, as a window manager's close sends (there is none here).
    session.proc.send_signal(signal.SIGTERM)
    code = session.wait_exit(15)
    if code != 0:
        raise Failure('%s: plonk exited %d: %s' % (what, code, session.stderr()))


def seeks(plonk, replay_exe, recording, workdir):
    lines = recording_lines(recording)
    last = last_period(lines)
    # The keys, from the start, and where each leads.
    moves = [('Home', lambda p: 0), ('Next', lambda p: p + MINUTE),
             ('Right', lambda p: p + FIVE), ('Right', lambda p: p + FIVE),
             ('Prior', lambda p: p - MINUTE), ('Right', lambda p: p + FIVE),
             ('End', lambda p: last), ('Left', lambda p: p - FIVE),
             ('Prior', lambda p: p - MINUTE), ('Prior', lambda p: p - MINUTE),
             ('Home', lambda p: 0)]
    targets, period = [], 0
    for key, move in moves:
        period = max(0, min(last, move(period)))
        targets.append(period)
    # The runner's picture and state at each target.
    outdir = os.path.join(workdir, 'seek-shots')
    body = [l for l in lines if not l.endswith(' stop')]
    extra = [line for p in sorted(set(targets)) for line in ('%d shot s%d' % (p, p),
                                                             '%d state s%d' % (p, p))]
    replay(replay_exe, merge_lines(body, extra) + '%d stop\n' % last, outdir)
    levels = set()
    for p in set(targets):
        with open(os.path.join(outdir, 's%d.json' % p)) as f:
            state = json.load(f)
        levels.add((state['stage'], state['level']))
    # Across stage changes, both ways: the targets in play are not all in one stage.
    if len({stage for stage, _ in levels if stage > 0}) < 2:
        raise Failure('seeks: the targets %s are all in one stage %s' % (targets, levels))

    session = start(plonk, workdir, 'seeks', recording)
    try:
        keys('space')
        wait_title(session, 'seeks: paused', lambda t: t.endswith('paused'))
        for (key, _), target in zip(moves, targets):
            keys(key)
            ending = 'end' if target == last else 'paused'
            want = 'replay %s / %s  x1  %s' % (time_text(target), time_text(last), ending)
            wait_title(session, 'seeks: %s to %d' % (key, target), lambda t: t == want)
            wait_picture(session, os.path.join(outdir, 's%d.png' % target),
                         'seeks: %s to period %d' % (key, target))
            log('seek %-5s to %6d (%s): the runner\'s picture' % (key, target, time_text(target)))
        close(session, 'seeks')
    finally:
        session.kill()
    log('stages and levels at the seek targets: %s' % sorted(levels))


def merge_lines(lines, extra):
    """The script's lines with extra period lines placed in period order."""
    out, pending = [], sorted(extra, key=lambda l: int(l.split()[0]))
    for line in lines:
        fields = line.split()
        if fields and fields[0].isdigit():
            while pending and int(pending[0].split()[0]) < int(fields[0]):
                out.append(pending.pop(0))
        out.append(line)
    return '\n'.join(out + pending) + '\n'


def speed(plonk, recording, workdir):
    session = start(plonk, workdir, 'speed', recording)
    try:
        keys('space', 'Home')
        wait_title(session, 'speed: at the start', lambda t: t.startswith('replay 00:00.0'))
        keys('plus', 'plus')
        wait_title(session, 'speed: x4', lambda t: '  x4' in t)
        keys('space')
        seen, heard = [], []
        for mark in (2.0, 22.0):
            wait_title(session, 'speed: %.0f s' % mark,
                       lambda t: (seconds_in(t) or 0) >= mark, timeout=30)
            seen.append(time.monotonic())
            heard.append(sound_written(session))
        real = seen[1] - seen[0]
        log('x4: 20 s of the game in %.3f s' % real)
        if abs(real - 5.0) > 0.5:
            raise Failure('speed: 20 s of the game at x4 took %.3f s of real time' % real)
        # The sound device (SDL's disk driver, written in real time) heard nothing at x4, and
        # the game's tones again at x1.
        keys('minus', 'minus')
        wait_title(session, 'speed: x1', lambda t: '  x1' in t and 'x1/' not in t)
        heard.append(sound_written(session))
        from_seconds = seconds_in(session.title())
        wait_title(session, 'speed: 3 s at x1', lambda t: (seconds_in(t) or 0) >= from_seconds + 3)
        heard.append(sound_written(session))
        samples = audio_check.load(session.audio)
        margin = audio_check.RATE // 5
        quiet = max((abs(v) for v in samples[heard[0] + margin:heard[1] - margin]), default=0)
        loud = max((abs(v) for v in samples[heard[2] + margin:heard[3]]), default=0)
        log('sound: loudest sample %.4f at x4, %.4f at x1' % (quiet, loud))
        if quiet > 1e-3 or loud < 0.05:
            raise Failure('speed: the sound at x4 reached %.4f, at x1 %.4f' % (quiet, loud))
        close(session, 'speed')
    finally:
        session.kill()


def take_over(plonk, replay_exe, recording, workdir):
    new = os.path.join(workdir, 'taken.txt')
    session = start(plonk, workdir, 'takeover', recording, ['--record', new])
    try:
        keys('space', 'Home', 'Next')
        wait_title(session, 'takeover: paused a minute in',
                   lambda t: t.startswith('replay %s' % time_text(MINUTE)))
        keys('t')
        wait_title(session, 'takeover: live', lambda t: t == 'Plonkatronicwhizzle!')
        keys('Left', 'Left', 'Up', 'Right', delay=120)
        keys('Escape')
        session.wait_for('takeover: exit screen', exit_text_shown, 20)
        time.sleep(0.3)
        last_picture = session.grab()
        close(session, 'takeover')
    finally:
        session.kill()
    taken = recording_lines(new)
    stop = [l for l in taken if l.endswith(' stop')]
    if not stop:
        raise Failure('takeover: %s has no stop line' % new)
    stop_period = int(stop[-1].split()[0])
    # The watched keys up to the minute, then the live ones: the first line past the watched
    # part is later than it.
    watched = [l for l in recording_lines(recording)
               if l[:1].isdigit() and int(l.split()[0]) <= MINUTE and not l.endswith(' stop')]
    keys_taken = [l for l in taken if l[:1].isdigit()]
    if keys_taken[:len(watched)] != watched:
        raise Failure('takeover: %s does not start with the watched keys: %r' % (new, keys_taken))
    if not any(l.endswith('key Escape') and int(l.split()[0]) > MINUTE for l in keys_taken):
        raise Failure('takeover: no live Escape after the minute in %s' % new)
    replay_out = os.path.join(workdir, 'takeover-replay')
    body = merge_lines([l for l in taken if not l.endswith(' stop')],
                       ['%d shot last' % stop_period]) + '%d stop\n' % stop_period
    replay(replay_exe, body, replay_out)
    png = os.path.join(replay_out, 'last.png')
    same_picture(last_picture, png, 'takeover: the recording replayed to the window\'s picture')
    log('take over at %d: %d watched key lines, %d in all; it replays to the window' %
        (MINUTE, len(watched), len(keys_taken)))


def finished(plonk, replay_exe, workdir):
    record = os.path.join(workdir, 'finished.txt')
    game = Session(plonk, workdir, 'finished', ['--scale', str(SCALE), '--record', record])
    try:
        game.find_window()
        leave_title(game)
        time.sleep(4)  # in play long enough that 5 s back from the end is in the game
        _, ended, _, _ = escape_and_compare(game, replay_exe, record, 'finished: the game')
    finally:
        game.kill()
    last_png = os.path.join(workdir, 'finished-replay', 'last.png')  # the shot at ended - 1
    back = max(0, ended - FIVE)
    replay(replay_exe, with_shots(recording_lines(record), {back: 'back'}),
           os.path.join(workdir, 'finished-back'))
    total = time_text(ended)
    at_end = 'replay %s / %s  x1  end' % (total, total)
    session = start(plonk, workdir, 'finished-watch', record)
    try:
        keys('space')
        wait_title(session, 'finished: paused', lambda t: t.endswith('paused'))
        keys('End')
        wait_title(session, 'finished: End', lambda t: t == at_end)
        wait_picture(session, last_png, 'finished: End shows the last picture')
        keys('Left')
        wait_title(session, 'finished: 5 s back',
                   lambda t: t == 'replay %s / %s  x1  paused' % (time_text(back), total))
        wait_picture(session, os.path.join(workdir, 'finished-back', 'back.png'),
                     'finished: 5 s back from the end')
        keys('Next')
        wait_title(session, 'finished: a minute on, past the end', lambda t: t == at_end)
        wait_picture(session, last_png, 'finished: past the end shows the last picture')
        close(session, 'finished')
    finally:
        session.kill()
    log('a finished game (ended at %d): End and past the end show the runner\'s shot at %d, '
        '"%s"' % (ended, ended - 1, at_end))


def main():
    plonk, replay_exe, recording, workdir = sys.argv[1:5]
    with open(recording, 'rb') as f:
        before = f.read()

    def checks():
        seeks(plonk, replay_exe, recording, workdir)
        speed(plonk, recording, workdir)
        take_over(plonk, replay_exe, recording, workdir)
        finished(plonk, replay_exe, workdir)
        with open(recording, 'rb') as f:
            if f.read() != before:
                raise Failure('the recording played was written to')

    return run_checks(checks, 'all watch checks passed')


if __name__ == '__main__':
    sys.exit(main())
