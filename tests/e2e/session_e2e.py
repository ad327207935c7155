"""Sessions of the real game under Xvfb, checked against the headless runner.

    session_e2e.py PLONK_EXE PLONK_REPLAY_EXE WORKDIR [--wm]     (DISPLAY names the X server)

- record: three seeded random key streams of 30 s typed through XTEST, then Escape; the
  recording replayed with a shot at the Escape's period is the window's picture, pixel for
  pixel, and ends at the period the game ended at.
- autoplay: a recording made until autoplay plays replays, with nothing but a far stop added,
  to the champion screen (the whole game takes five minutes of real time; its rest is the
  autoplay's own, so the recording's start decides it).
- screenshot: F12 writes the runner's PNG of the moment and changes nothing in the game; the
  window has the application id for its class and the game's icon.
- the window's place (--wm, under openbox): five starts where it was left, no creep, and a
  place with the paddle off the screen moved onto it;
- away (--wm, under openbox): fullscreen letterboxed at 4:3, F11 back to a window, the clock
  and the sound stand still while another window has the focus, and the recording made across
  the pause replays to the window's picture.
Every check polls with a timeout.
"""

import os
import random
import re
import signal
import subprocess
import sys
import time

from PIL import Image

import audio_check
import screen_grab
from e2e_driver import (Failure, Game, caption_colour, exit_text_shown, instructions_shown, log,
                        paddle_left, ball_x, run_checks, stage_caption_shown, xdotool)

TITLE = 'Plonkatronicwhizzle!'
SCALE = 3  # game pixels of 3 by 3.6 window pixels: every pixel's centre is well inside it


class Session(Game):
    """One run of plonk with options, its window found by its process: under a window manager
    other windows stand beside it, and its title changes."""

    def __init__(self, plonk, workdir, name, args, extra_env=None):
        super().__init__(plonk, workdir, name, extra_env, args)

    def candidate_windows(self):
        return xdotool('search', '--pid', str(self.proc.pid)).stdout.split()

    def focus(self):
        xdotool('windowactivate', '--sync', self.window)
        xdotool('windowfocus', '--sync', self.window)

    def title(self):
        return xdotool('getwindowname', self.window).stdout.strip()


def keys(*names, delay=40):
    xdotool('key', '--delay', str(delay), *names)


def alt_code(code):
    xdotool('keydown', 'Alt_L')
    xdotool('key', '--delay', '40', *['KP_' + d for d in str(code)])
    xdotool('keyup', 'Alt_L')


def game_pixels(capture):
    """The 320x200 picture in the window, as RGB triples, row by row."""
    view = screen_grab.GameView(capture)
    return [view.rgb(x, y) for y in range(screen_grab.HEIGHT) for x in range(screen_grab.WIDTH)]


def png_pixels(path):
    image = Image.open(path)
    if image.mode != 'P' or image.size != (320, 200):
        raise Failure('%s: not a 320x200 palette PNG' % path)
    palette = image.getpalette()
    return [tuple(palette[3 * i:3 * i + 3]) for i in image.getdata()]


def same_picture(capture, png, what):
    """The window shows exactly the PNG's picture: each game pixel's colour, to within the
    rounding of the window's scaling."""
    seen, want = game_pixels(capture), png_pixels(png)
    wrong = [i for i, (a, b) in enumerate(zip(seen, want)) if screen_grab.colour_distance(a, b) > 6]
    if wrong:
        seen_image = Image.new('RGB', (320, 200))
        seen_image.putdata(seen)
        seen_image.save(png[:-4] + '-window.png')
        i = wrong[0]
        raise Failure('%s: %d of 64000 pixels differ, the first at (%d, %d): window %s, PNG %s'
                      % (what, len(wrong), i % 320, i // 320, seen[i], want[i]))


def replay(replay_exe, script_text, outdir):
    os.makedirs(outdir, exist_ok=True)
    path = os.path.join(outdir, 'script.txt')
    with open(path, 'w') as f:
        f.write(script_text)
    result = subprocess.run([replay_exe, path, outdir], capture_output=True, text=True,
                            timeout=120)
    if result.returncode != 0:
        raise Failure('plonk-replay %s: exit %d: %s' % (path, result.returncode, result.stderr))
    return result.stdout.strip().splitlines()[-1]


def recording_lines(path):
    with open(path) as f:
        return f.read().splitlines()


def period_of_last(lines, event):
    found = [int(l.split()[0]) for l in lines if l.strip().endswith(event) and l[:1].isdigit()]
    if not found:
        raise Failure('no %r line in the recording' % event)
    return found[-1]


def with_shot_after(lines, period, event, name):
    """The script with a shot right after the last line of event at period."""
    out, placed = [], False
    target = '%d %s' % (period, event)
    last = max(i for i, l in enumerate(lines) if l == target)
    for i, l in enumerate(lines):
        out.append(l)
        if i == last:
            out.append('%d shot %s' % (period, name))
            placed = True
    assert placed
    return '\n'.join(out) + '\n'


def with_shots(lines, shots):
    """The script with a shot line for each period: name, each after that period's events."""
    out, pending = [], sorted(shots.items())
    for line in lines:
        fields = line.split()
        if fields and fields[0].isdigit():
            while pending and pending[0][0] < int(fields[0]):
                out.append('%d shot %s' % pending.pop(0))
        out.append(line)
    out += ['%d shot %s' % item for item in pending]
    return '\n'.join(out) + '\n'


def check_ended(lines, replay_summary, what):
    comment = lines[-1]
    m = re.fullmatch(r'# ended at (\d+)', comment)
    if not m:
        raise Failure('%s: the recording\'s last line is %r' % (what, comment))
    if replay_summary != 'ended at %s' % m.group(1):
        raise Failure('%s: the replay says %r, the recording %r' % (what, replay_summary, comment))
    return int(m.group(1))


def escape_and_compare(session, replay_exe, record, what):
    """Escape, the exit text, the window's picture against the replay's shot, a key to end."""
    # A scene that reads keys and drops them (a prize falling, a caption) may eat the Escape:
    # then, and only then, it is typed again; the exit screen follows the last one.
    for attempt in range(5):
        keys('Escape')
        try:
            session.wait_for('exit text', exit_text_shown, 6)
            break
        except Failure:
            if attempt == 4:
                raise
    time.sleep(0.3)  # the exit screen stands still until the key
    capture = session.grab()
    keys('a')
    code = session.wait_exit(15)
    if code != 0:
        raise Failure('%s: exit code %s: %s' % (what, code, session.stderr()))
    lines = recording_lines(record)
    escape = period_of_last(lines, 'key Escape')
    ended = int(re.fullmatch(r'# ended at (\d+)', lines[-1]).group(1)) if \
        re.fullmatch(r'# ended at (\d+)', lines[-1]) else None
    if ended is None:
        raise Failure('%s: the recording\'s last line is %r' % (what, lines[-1]))
    # The game takes the Escape from the inbox at its period but reads it from the key queue
    # at its next key read, which may come after the ball step's tones: the exit screen is
    # drawn then, and stands until the key that ends the game. So the shots run from the
    # Escape's period on, and the last one before the end is the exit screen. When the Escape
    # came during a long wait (a lost ball's rumble, a caption) the exit screen comes after it:
    # every period for the first 64, then every 16th.
    periods = list(range(escape, min(escape + 64, ended))) + list(range(escape + 64, ended, 16))
    shots = {p: 'exit%d' % (p - escape) for p in periods}
    shots[ended - 1] = 'last'
    script = with_shots(lines, shots)
    outdir = os.path.join(session.workdir, session.name + '-replay')
    summary = replay(replay_exe, script, outdir)
    check_ended(lines, summary, what)
    last = os.path.join(outdir, 'last.png')
    same_picture(capture, last, what + ': the exit screen')
    with open(last, 'rb') as f:
        exit_png = f.read()
    drawn = None
    for p in periods:
        with open(os.path.join(outdir, 'exit%d.png' % (p - escape)), 'rb') as f:
            if f.read() == exit_png:
                drawn = p - escape
                break
    if drawn is None:
        raise Failure('%s: the replay never showed the exit screen after the Escape' % what)
    return escape, ended, len(lines), drawn


def leave_title(session):
    session.wait_for('title caption', caption_colour, 20)
    keys('space')
    session.wait_for('stage caption', stage_caption_shown, 15)
    session.wait_for('paddle', paddle_left, 30)


# --- record: random key streams ---------------------------------------------------------------

UNKNOWN = ['q', 'F3', 'Tab', 'question', 'Menu', 'Insert', 'Home', 'KP_Add']
BURST = ['Left', 'Right', 'Up', 'Down', 'Return', 'x', 'space', 'KP_5', 'F2', 'comma']


def random_stream(rng, seconds):
    """Types a random key stream for the given time; returns how many keys it typed."""
    typed = 0
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        choice = rng.random()
        if choice < 0.35:
            keys(*[rng.choice(['Left', 'Right']) for _ in range(rng.randint(1, 6))])
            typed += 1
        elif choice < 0.45:
            keys(rng.choice(['Up', 'Return', 'Down']))
        elif choice < 0.50:
            keys('s')
        elif choice < 0.54:
            keys('h')
            time.sleep(rng.uniform(0.2, 0.8))
            keys(rng.choice(['a', 'space', 'Right']))
        elif choice < 0.57:
            keys('BackSpace')
        elif choice < 0.60:
            alt_code(250)
        elif choice < 0.63:
            alt_code(251)
        elif choice < 0.75:
            keys(rng.choice(UNKNOWN))
        elif choice < 0.82:
            keys(*[rng.choice(BURST) for _ in range(20)], delay=0)
            typed += 19
        elif choice < 0.85:
            keys('numbersign')  # '#': recorded through its code
        else:
            time.sleep(rng.uniform(0.05, 0.6))
            continue
        typed += 1
        time.sleep(rng.uniform(0.0, 0.25))
    return typed


def recorded_random_play(plonk, replay_exe, workdir, seed):
    name = 'record%d' % seed
    record = os.path.join(workdir, name + '.txt')
    session = Session(plonk, workdir, name, ['--scale', str(SCALE), '--record', record])
    try:
        session.find_window()
        leave_title(session)
        began = time.monotonic()
        typed = random_stream(random.Random(seed), 30)
        played = time.monotonic() - began
        escape, ended, count, drawn = escape_and_compare(session, replay_exe, record, name)
        log('seed %d: %.0f s, %d keys typed, %d lines; Escape at %d, the exit screen drawn %d '
            'periods later is the window\'s picture; ended at %d in both'
            % (seed, played, typed, count, escape, drawn, ended))
    finally:
        session.kill()


# --- autoplay: the champion screen ------------------------------------------------------------

def autoplay_to_champion(plonk, replay_exe, workdir):
    record = os.path.join(workdir, 'autoplay.txt')
    session = Session(plonk, workdir, 'autoplay', ['--scale', '2', '--record', record])
    try:
        session.find_window()
        leave_title(session)
        # Autoplay shows as the paddle staying under a ball that moves about.
        for attempt in range(4):
            alt_code(250)
            samples, following = [], False
            deadline = time.monotonic() + 6
            while time.monotonic() < deadline and not following:
                view = screen_grab.GameView(session.grab())
                ball, left = ball_x(view), paddle_left(view)
                if ball is not None and left is not None and 50 <= ball <= 286:
                    samples.append((ball, left + 24))
                recent = samples[-20:]
                under = [b for b, p in recent if abs(b - p) <= 6]
                following = (len(recent) >= 8 and len(under) >= 0.8 * len(recent)
                             and max(under) - min(under) >= 20)
                time.sleep(0.05)
            if following:
                break
        else:
            raise Failure('autoplay: the paddle does not follow the ball')
        # A quit request, as a window manager's close sends (there is none here).
        session.proc.send_signal(signal.SIGTERM)
        code = session.wait_exit(15)
        if code != 0:
            raise Failure('autoplay: exit code %s after closing' % code)
    finally:
        session.kill()
    lines = recording_lines(record)
    stop = lines[-1]
    if not re.fullmatch(r'\d+ stop', stop):
        raise Failure('autoplay: a closed window ends the recording with %r' % stop)
    body = '\n'.join(lines[:-1]) + '\n'
    outdir = os.path.join(workdir, 'autoplay-replay')
    summary = replay(replay_exe, body + '900000 stop\n', outdir)
    m = re.fullmatch(r'ended at (\d+)', summary)
    if not m:
        raise Failure('autoplay: the replay did not reach the end: %r' % summary)
    end = int(m.group(1))
    replay(replay_exe, body + '%d shot champion\n' % (end - 1), outdir)
    image = Image.open(os.path.join(outdir, 'champion.png'))
    # "YOU ARE THE ULTIMATE CHAMPION" in colour 2 along the top text row.
    top = sum(1 for y in range(8) for x in range(320) if image.getpixel((x, y)) == 2)
    if top < 100:
        raise Failure('autoplay: the last picture is not the champion screen (%d pixels)' % top)
    log('autoplay: recorded until it played (%s), the replay ends at %d on the champion '
        'screen' % (stop, end))


# --- screenshot: F12 --------------------------------------------------------------------------

def screenshot(plonk, replay_exe, workdir):
    shots = os.path.join(workdir, 'shots')
    os.makedirs(shots, exist_ok=True)
    record = os.path.join(workdir, 'shot.txt')
    session = Session(plonk, workdir, 'shot', ['--scale', str(SCALE), '--record', record,
                                               '--shots', shots])
    try:
        session.find_window()
        # The window's class is the application id, and its icon the game's own (set once
        # the window has been tried out, so a moment after it appears).
        deadline = time.monotonic() + 15
        while True:
            props = subprocess.run(['xprop', '-id', session.window, 'WM_CLASS', '_NET_WM_ICON'],
                                   capture_output=True, text=True, timeout=20).stdout
            if 'WM_CLASS(STRING) = "io.github.plonkatronicwhizzle.plonk"' in props and \
                    'Icon (128 x 128)' in props:
                break
            if time.monotonic() > deadline:
                raise Failure('window class and icon: %r' % props[:200])
            time.sleep(0.1)
        leave_title(session)
        keys('Right', 'Right')
        time.sleep(0.5)
        keys('h')  # the help screen stands still until a key
        session.wait_for('help', lambda v: v.count(32, 168, 200, 175, 21) >= 60, 10)
        time.sleep(0.3)
        before = session.grab()
        keys('F12')
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not os.listdir(shots):
            time.sleep(0.05)
        files = os.listdir(shots)
        if len(files) != 1 or not re.fullmatch(r'plonk-\d{8}-\d{6}\.png', files[0]):
            raise Failure('F12: wrote %s' % files)
        shot = os.path.join(shots, files[0])
        title = session.title()
        if title != '%s (saved %s)' % (TITLE, files[0]):
            raise Failure('F12: the title says %r' % title)
        same_picture(before, shot, 'F12 against the window')
        keys('F12')
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and len(os.listdir(shots)) < 2:
            time.sleep(0.05)
        second = sorted(os.listdir(shots))
        # In the same second the second one is NAME-2.png (the unit tests pin that down).
        if len(second) != 2 or not all(re.fullmatch(r'plonk-\d{8}-\d{6}(-2)?\.png', f)
                                       for f in second):
            raise Failure('F12 twice: %s' % second)
        deadline = time.monotonic() + 6
        while time.monotonic() < deadline and session.title() != TITLE:
            time.sleep(0.1)
        if session.title() != TITLE:
            raise Failure('F12: the title still says %r after two seconds' % session.title())
        keys('a')  # back to the game
        time.sleep(0.3)
        escape, ended, _, _ = escape_and_compare(session, replay_exe, record, 'shot')
    finally:
        session.kill()
    out = session.stdout().splitlines()
    if len(out) != 2 or not out[0].endswith(shot):
        raise Failure('F12: standard output says %r' % out)
    lines = recording_lines(record)
    # F12 is not in the recording, and the game read the key after the help as if no F12 came.
    help_period = period_of_last(lines, 'key h')
    outdir = os.path.join(workdir, 'shot-replay')
    replay(replay_exe, with_shot_after(lines, help_period, 'key h', 'help'), outdir)
    with open(shot, 'rb') as a, open(os.path.join(outdir, 'help.png'), 'rb') as b:
        if a.read() != b.read():
            raise Failure('F12: the PNG is not the runner\'s shot of the help screen')
    log('F12: %s is the runner\'s PNG of the help screen byte for byte and the window\'s '
        'picture; the title said so for two seconds; a second one is %s; the recording holds '
        'no F12 and replays to ended at %d' % (files[0], [f for f in second if f != files[0]][0],
                                              ended))

    # The folder goes away under the game: one line, the title says so, and the game goes on.
    gone = os.path.join(workdir, 'shots-gone')
    os.makedirs(gone)
    session = Session(plonk, workdir, 'shot-bad', ['--scale', '1', '--shots', gone])
    try:
        session.find_window()
        session.wait_for('title caption', caption_colour, 20)
        os.rmdir(gone)
        keys('F12')
        deadline = time.monotonic() + 10
        def ours():
            # SDL's disk audio driver says its own lines too.
            return [l for l in session.stderr().splitlines()
                    if l.startswith('plonk: ')]
        while time.monotonic() < deadline and not ours():
            time.sleep(0.05)
        err = ours()
        if len(err) != 1 or ('cannot save a screenshot in %s' % gone) not in err[0]:
            raise Failure('F12 into a folder gone: stderr %r' % err)
        title = session.title()
        if title != '%s (screenshot not saved)' % TITLE:
            raise Failure('F12 into a folder gone: the title says %r' % title)
        keys('space')
        session.wait_for('stage caption after the failed shot', stage_caption_shown, 15)
        log('F12 into a folder gone: %r, the title says so, the game goes on' % err[0])
    finally:
        session.kill()


# --- away: fullscreen, focus, pause (needs a window manager) ----------------------------------

def screen_size():
    out = xdotool('getdisplaygeometry').stdout.split()
    return int(out[0]), int(out[1])


def audio_length(path):
    return os.path.getsize(path) // 4 if os.path.exists(path) else 0


def away(plonk, replay_exe, workdir):
    record = os.path.join(workdir, 'away.txt')
    session = Session(plonk, workdir, 'away', ['--fullscreen', '--record', record])
    other = None
    try:
        session.find_window()
        width, height = screen_size()
        capture = session.wait_for(
            'fullscreen', lambda v: (v.capture.width, v.capture.height) == (width, height)
            and caption_colour(v) is not None and v, 20).capture
        view = screen_grab.GameView(capture)
        if (view.view_w * 3 != view.view_h * 4) or not view.border_is_black():
            raise Failure('fullscreen: the picture is %dx%d' % (view.view_w, view.view_h))
        keys('F11')
        session.wait_for('a window again', lambda v: v.capture.width < width
                         and v.capture.height < height and caption_colour(v) is not None, 15)
        session.focus()
        log('fullscreen: %dx%d, the picture 4:3 at %dx%d on black; F11: a window again'
            % (width, height, view.view_w, view.view_h))
        leave_title(session)
        keys('Right', 'Right')
        time.sleep(1.0)
        keys('Right')
        before_away = time.monotonic()

        # Another window takes the focus: the clock and the sound stand still.
        other = subprocess.Popen(['xmessage', '-geometry', '200x60+0+0', 'away'],
                                 stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 15
        activated = False
        while time.monotonic() < deadline and 'paused' not in session.title():
            # openbox gives a new window the focus; make sure of it (xmessage sets no pid).
            ids = xdotool('search', '--class', 'xmessage').stdout.split()
            if ids and not activated:
                activated = xdotool('windowactivate', ids[-1]).returncode == 0
            time.sleep(0.02)
        paused_at = time.monotonic()
        title = session.title()
        if title != TITLE + ' (paused)':
            raise Failure('away: the title says %r' % title)
        time.sleep(0.3)  # the sound's last block
        first = game_pixels(session.grab())
        heard_from = audio_length(session.audio)
        time.sleep(2.0)
        second = game_pixels(session.grab())
        heard_to = audio_length(session.audio)
        samples = audio_check.load(session.audio)[heard_from:heard_to]
        loud = sum(1 for v in samples if abs(v) > 1e-6)
        if first != second:
            raise Failure('away: the picture moved while paused')
        if loud:
            raise Failure('away: %d of %d samples sounded while paused' % (loud, len(samples)))
        other.kill()
        other.wait()
        other = None
        session.focus()
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and session.title() != TITLE:
            time.sleep(0.1)
        if session.title() != TITLE:
            raise Failure('back: the title says %r' % session.title())
        away_for = time.monotonic() - paused_at
        session.wait_for('the game moving again',
                         lambda v: game_pixels(v.capture) != second, 10)
        keys('Left')
        between = time.monotonic() - before_away
        log('away: "paused" in the title, the picture still and %d samples of silence over '
            '2 s; back: it goes on' % len(samples))
        keys('Left', 'Up', 'Left')
        time.sleep(0.5)
        escape, ended, _, drawn = escape_and_compare(session, replay_exe, record, 'away')
        # The periods between the Right typed before and the Left typed after are the time
        # played, not the time away: the timeline moved on by exactly the pause.
        lines = recording_lines(record)
        right = period_of_last([l for l in lines if l.endswith('key Right')], 'key Right')
        left = next(int(l.split()[0]) for l in lines
                    if l.endswith('key Left') and int(l.split()[0]) > right)
        played = (left - right) * 2048 / 1193182
        if abs(played - (between - away_for)) > 0.35:
            raise Failure('away: %.2f s of periods between the keys, %.2f s played and %.2f s '
                          'away' % (played, between - away_for, away_for))
        log('away: %.2f s between the keys, %.2f s of it away: %.2f s of periods (%d)'
            % (between, away_for, played, left - right))
        log('away: the recording made across the pause replays to the window\'s exit screen '
            '(Escape at %d, drawn %d periods later, ended at %d in both)' % (escape, drawn, ended))
    finally:
        if other is not None:
            other.kill()
        session.kill()


def frame_origin(window):
    """The top-left corner of the window manager's frame around the window, on the screen: the
    window's own corner less the frame's extents the manager gives it."""
    info = subprocess.run(['xwininfo', '-id', window], capture_output=True, text=True,
                          timeout=20).stdout
    x = re.search(r'Absolute upper-left X:\s+(-?\d+)', info)
    y = re.search(r'Absolute upper-left Y:\s+(-?\d+)', info)
    extents = subprocess.run(['xprop', '-id', window, '_NET_FRAME_EXTENTS'], capture_output=True,
                             text=True, timeout=20).stdout
    sides = re.search(r'=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)', extents)
    if x is None or y is None or sides is None:
        raise Failure('no place or frame for window %s: %s %s' % (window, info, extents))
    left, _, top, _ = (int(v) for v in sides.groups())
    return int(x.group(1)) - left, int(y.group(1)) - top


def saved_place(config):
    with open(config) as f:
        text = f.read()
    found = {k: int(v) for k, v in re.findall(r'^(x|y) = (-?\d+)$', text, re.M)}
    return found.get('x'), found.get('y')


def window_place_kept(plonk, workdir):
    """Five starts under the window manager: the window opens where it was left each time,
    the place kept is its frame's (no creep by the title bar), and a place that would leave
    the paddle's rows off the screen is moved onto it."""
    config = os.path.join(workdir, 'place.conf')
    _, height = screen_size()

    def start(name):
        session = Session(plonk, workdir, name, ['--config', config, '--no-pause'])
        session.find_window()
        time.sleep(0.5)  # the window manager's frame settles
        where = frame_origin(session.window)
        session.proc.send_signal(signal.SIGTERM)
        code = session.wait_exit(20)
        if code != 0:
            raise Failure('%s: exit %s: %s' % (name, code, session.stderr()))
        return where, saved_place(config)

    with open(config, 'w') as f:
        f.write('[window]\nwidth = 640\nheight = 480\nx = 200\ny = 150\n')
    places = [start('place%d' % i) for i in range(5)]
    if any(p != ((200, 150), (200, 150)) for p in places):
        raise Failure('place: the frame and the saved place over five starts: %s' % places)
    log('place: five starts at the frame\'s 200,150, saved as that, no creep')

    with open(config, 'w') as f:
        f.write('[window]\nwidth = 640\nheight = 480\nx = 300\ny = %d\n' % (height - 200))
    (x, y), saved = start('offscreen')
    # The frame's size is not known yet when the window opens: the window's own area is what
    # is moved wholly onto the screen.
    if x != 300 or not 0 <= y <= height - 480 or saved != (x, y):
        raise Failure('place: a place %d from the bottom opens at %d,%d, saved %s'
                      % (200, x, y, saved))
    (x2, y2), saved2 = start('offscreen-again')
    if (x2, y2) != (x, y) or saved2 != saved:
        raise Failure('place: moved onto the screen at %d,%d, then at %d,%d' % (x, y, x2, y2))
    log('place: 200 pixels from the bottom: moved onto the screen at %d,%d and kept there'
        % (x, y))


def main():
    plonk, replay_exe, workdir = sys.argv[1:4]
    with_wm = '--wm' in sys.argv[4:]

    def checks():
        if with_wm:
            away(plonk, replay_exe, workdir)
            window_place_kept(plonk, workdir)
        else:
            for seed in (1, 2, 3):
                recorded_random_play(plonk, replay_exe, workdir, seed)
            screenshot(plonk, replay_exe, workdir)
            autoplay_to_champion(plonk, replay_exe, workdir)

    return run_checks(checks, 'all session checks passed')


if __name__ == '__main__':
    sys.exit(main())
