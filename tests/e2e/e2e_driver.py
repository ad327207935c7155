"""Plays the real game in its window on a virtual X display, as a player would.

    e2e_driver.py PLONK_EXE PLONK_REPLAY_EXE WORKDIR     (DISPLAY must name a running X server)

Keys go in through XTEST (xdotool), the window is read back with xwd, and the sound comes out of
SDL's disk audio driver into WORKDIR. The title screen in the window is compared, game pixel by
game pixel and colour for colour, with the runner's shots of the title. Every check polls with a timeout rather than trusting a
fixed sleep, so that a busy machine slows the test down instead of failing it.
"""

import os
import signal
import subprocess
import sys
import time

import audio_check
import screen_grab

TITLE = 'Plonkatronicwhizzle!'


class Failure(Exception):
    pass


def xdotool(*args):
    return subprocess.run(['xdotool', *args], capture_output=True, text=True, timeout=20)


def press(*keys):
    xdotool('key', '--delay', '60', *keys)


def windows():
    result = xdotool('search', '--name', '^%s$' % TITLE)
    return [w for w in result.stdout.split()] if result.returncode == 0 else []


class Game:
    """One run of plonk."""

    def __init__(self, plonk, workdir, name, extra_env=None, args=(), stdout=None):
        self.name = name
        self.workdir = workdir
        self.audio = os.path.join(workdir, name + '.raw')
        env = dict(os.environ, SDL_AUDIODRIVER='disk', SDL_DISKAUDIOFILE=self.audio,
                   SDL_VIDEODRIVER='x11', **(extra_env or {}))
        # In a sanitizer build, the X, GL and D-Bus libraries' own leftovers at exit are not
        # the game's leaks (the unit tests check those); memory errors are still caught.
        env['ASAN_OPTIONS'] = ':'.join(filter(None, [env.get('ASAN_OPTIONS'), 'detect_leaks=0']))
        # Settings of the run's own: every run starts from the defaults, not from the window an
        # earlier run wrote back.
        env['XDG_CONFIG_HOME'] = os.path.join(workdir, name + '.config')
        self.stdout_path = os.path.join(workdir, name + '.stdout')
        self.stderr_path = os.path.join(workdir, name + '.stderr')
        with open(self.stdout_path, 'w') as out, open(self.stderr_path, 'w') as err:
            self.proc = subprocess.Popen([plonk, *args], env=env, stderr=err,
                                         stdout=out if stdout is None else stdout)
        self.window = None
        self.last = None

    def stdout(self):
        with open(self.stdout_path) as f:
            return f.read()

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()

    def candidate_windows(self):
        return windows()

    def focus(self):
        # Keys go to the focused window; without a window manager, focus it.
        xdotool('windowfocus', self.window)

    def find_window(self, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise Failure('%s: plonk ended with %s before its window opened: %s'
                              % (self.name, self.proc.returncode, self.stderr()))
            for w in self.candidate_windows():
                capture = screen_grab.grab(w)
                if capture is not None and capture.width >= 320 and capture.height >= 240:
                    self.window = w
                    self.focus()
                    return capture
            time.sleep(0.1)
        raise Failure('%s: no window of plonk within %d s' % (self.name, timeout))

    def grab(self):
        if self.proc.poll() is not None:
            raise Failure('%s: plonk ended early with %s: %s'
                          % (self.name, self.proc.returncode, self.stderr()))
        capture = screen_grab.grab(self.window)
        if capture is None:
            raise Failure('%s: the window can no longer be captured' % self.name)
        self.last = capture
        return capture

    def view(self):
        return screen_grab.GameView(self.grab())

    def wait_for(self, what, condition, timeout, nudge=None, nudge_every=2.0):
        """Polls the window until condition(view) gives a true value, which it returns.
        nudge() is called now and then while waiting (to press a key again)."""
        deadline = time.monotonic() + timeout
        next_nudge = time.monotonic() + nudge_every
        while time.monotonic() < deadline:
            result = condition(self.view())
            if result:
                return result
            if nudge is not None and time.monotonic() >= next_nudge:
                nudge()
                next_nudge = time.monotonic() + nudge_every
            time.sleep(0.05)
        self.save_last(what)
        raise Failure('%s: %s not seen within %d s' % (self.name, what, timeout))

    def save_last(self, what):
        if self.last is not None:
            path = os.path.join(self.workdir, '%s-%s.xwd' % (self.name, what.replace(' ', '_')))
            with open(path, 'wb') as f:
                f.write(self.last.data)

    def wait_exit(self, timeout):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise Failure('%s: plonk did not end within %s s' % (self.name, timeout))

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


# What the player sees, in game pixels (text row r spans y 8(r-1)..8r-1, column c x 8(c-1)..).

def caption_colour(view):
    """The colour of the title caption (row 5, columns 9..28), if it is shown."""
    counts = {c: view.count(64, 32, 223, 39, c) for c in (9, 12, 10)}
    colour, n = max(counts.items(), key=lambda item: item[1])
    return colour if n >= 60 else None


def instructions_shown(view):
    # "In game, press [h] for help" in white at row 14, "-press a key to start-" in grey at 15.
    return view.count(40, 104, 255, 111, 15) >= 60 and view.count(56, 112, 231, 119, 7) >= 50


def stage_caption_shown(view):
    # STAGE at row 12, columns 17..21, and the stage number 1 at column 23, in colour 53.
    return view.count(128, 88, 167, 95, 53) >= 25 and view.count(176, 88, 183, 95, 53) >= 4


def paddle_left(view):
    """The paddle's left edge: its light-green body outline along y 191."""
    run = best = None
    for x in range(24, 312):
        if view.is_colour(x, 191, 10):
            run = x if run is None else run
            if x - run + 1 >= 40 and (best is None or best[1] < x - run + 1):
                best = (run, x - run + 1)
        else:
            run = None
    return best[0] if best else None


def ball_x(view):
    """The ball's centre x, when it is between the wall and the paddle."""
    xs = [x for y in range(68, 178) for x in range(26, 310) if view.is_colour(x, y, 53)]
    return sum(xs) / len(xs) if len(xs) >= 3 else None


def exit_text_shown(view):
    # "Press a key to exit" in white at row 23 from column 2.
    return view.count(8, 176, 159, 183, 15) >= 60


def log(message):
    print('e2e: ' + message, flush=True)


def run_checks(checks, passed, who='e2e'):
    """Runs checks() and gives the exit status: 1, with the failure on stderr, when a check
    raises Failure; 0, logging passed, when none does."""
    try:
        checks()
    except Failure as failure:
        print('%s: FAILED: %s' % (who, failure), file=sys.stderr, flush=True)
        return 1
    log(passed)
    return 0


def runner_title_pictures(replay, workdir):
    """The distinct pictures of the title screen, as the runner draws them (palette indices)
    over its first ten seconds: the caption in each of its colours."""
    script = os.path.join(workdir, 'title-shots.txt')
    with open(script, 'w') as f:
        for period in range(10, 6000, 10):
            f.write('%d shot t%05d\n' % (period, period))
    out = os.path.join(workdir, 'title-shots')
    result = subprocess.run([replay, script, out], capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise Failure('plonk-replay on the title script: exit %s, %s'
                      % (result.returncode, result.stderr.strip()))
    pictures = []
    for name in sorted(n for n in os.listdir(out) if n.endswith('.png')):
        picture = screen_grab.read_indexed_png(os.path.join(out, name))
        if picture not in pictures:
            pictures.append(picture)
    return pictures


def shows_runner_picture(pictures, size):
    """A condition: the window has the size and every game pixel shows exactly the colour of one
    of the runner's pictures."""
    wanted = [[screen_grab.PALETTE[i] for i in picture] for picture in pictures]

    def condition(view):
        if (view.capture.width, view.capture.height) != size or not view.border_is_black():
            return False
        seen = view.picture_rgb()
        return any(seen == want for want in wanted)
    return condition


def check_picture(game, pictures, size, what):
    """Waits until the window shows one of the runner's title pictures pixel for pixel."""
    try:
        game.wait_for(what, shows_runner_picture(pictures, size), 15)
    except Failure:
        view = game.view()
        counts = [view.differences(p) for p in pictures]
        count, first = min(counts)
        raise Failure('%s: %s: window %dx%d, %d game pixels differ from the nearest runner shot, '
                      'first %s' % (game.name, what, view.capture.width, view.capture.height,
                                    count, first))
    log('%s: %s: the runner\'s title shot, pixel for pixel' % (game.name, what))


def fullscreen_on_and_off(game, pictures, windowed):
    """F11 without a window manager: the window covers the display (1280x1024, the picture
    4:3 in it) and comes back to its size, with the right picture both times."""
    press('F11')
    check_picture(game, pictures, (1280, 1024), 'F11 fullscreen')
    press('F11')
    check_picture(game, pictures, windowed, 'F11 back to the window')


def play_title_stage_paddle_and_exit(plonk, workdir, pictures):
    game = Game(plonk, workdir, 'run1')
    try:
        capture = game.find_window()
        log('window %s, %dx%d' % (game.window, capture.width, capture.height))
        game.wait_for('instructions', instructions_shown, 20)
        windowed = (capture.width, capture.height)
        check_picture(game, pictures, windowed, 'title')
        fullscreen_on_and_off(game, pictures, windowed)

        # The caption cycles light blue, light red, light green (one pass a second at first).
        seen = []

        def all_colours(view):
            colour = caption_colour(view)
            if colour is not None and (not seen or seen[-1] != colour):
                seen.append(colour)
            return {9, 12, 10} <= set(seen)

        game.wait_for('caption colours 9, 12 and 10', all_colours, 30)
        order = [c for i, c in enumerate(seen) if i == 0 or seen[i - 1] != c]
        for a, b in zip(order, order[1:]):
            if (a, b) not in ((9, 12), (12, 10), (10, 9)):
                raise Failure('caption colours out of order: %s' % order)
        log('title caption colours %s' % order)

        # The picture keeps 4:3 in a wider window, on a black border. The window is moved to
        # the corner first so that all of it is on the screen, where xwd can see it.
        xdotool('windowmove', game.window, '0', '0')
        xdotool('windowsize', game.window, '1200', '720')
        check_picture(game, pictures, (1200, 720), '4:3 picture in a wide window')

        press('space')
        game.wait_for('stage caption', stage_caption_shown, 15,
                      nudge=lambda: press('space') if caption_colour(game.view()) else None)
        log('stage caption shown')

        start = game.wait_for('paddle', paddle_left, 30)
        log('paddle at x %d' % start)
        press('Right', 'Right', 'Right', 'Right')
        moved = game.wait_for('paddle moved right',
                              lambda v: (paddle_left(v) or 0) >= start + 12 and paddle_left(v),
                              15, nudge=lambda: press('Right', 'Right'))
        log('paddle moved to x %d' % moved)

        press('Escape')
        game.wait_for('exit text', exit_text_shown, 15, nudge=lambda: press('Escape'))
        press('a')
        code = game.wait_exit(10)
        if code != 0:
            raise Failure('exit code %s after Escape and a key: %s' % (code, game.stderr()))
        if windows():
            raise Failure('the window is still there after the program ended')
        log('Escape then a key: exit code 0, window gone')
    finally:
        game.kill()
    return game.audio


def check_title_tones(audio_path):
    samples = audio_check.load(audio_path)
    tones = [r for r in audio_check.runs(samples) if r[1] - r[0] >= 0.06 * audio_check.RATE]
    expected = [650, 850, 1050]
    if len(tones) < len(expected):
        raise Failure('only %d tones in the sound, wanted the title\'s %s'
                      % (len(tones), expected))
    heard = []
    for (start, end), frequency in zip(tones, expected):
        found = audio_check.strongest(samples, start, end)
        heard.append(round(found, 1))
        want = audio_check.sounding(frequency)
        if abs(found - want) > 0.01 * want:
            raise Failure('tone at %.2f s is %.1f Hz, wanted %.1f Hz'
                          % (start / audio_check.RATE, found, want))
    log('title tones heard at %s Hz' % heard)


def autoplay_follows_ball(plonk, workdir):
    game = Game(plonk, workdir, 'run2')
    try:
        game.find_window()
        game.wait_for('title caption', caption_colour, 20)
        press('space')
        game.wait_for('paddle', paddle_left, 40, nudge=lambda: press('space'), nudge_every=4)

        def type_code():
            xdotool('keydown', 'Alt_L')
            xdotool('key', '--delay', '60', 'KP_2', 'KP_5', 'KP_0')
            xdotool('keyup', 'Alt_L')

        # The code is lost when the ball step's own key read takes it first, so it may need
        # typing again; autoplay shows as the paddle staying under a ball that moves about.
        for attempt in range(4):
            type_code()
            samples = []
            deadline = time.monotonic() + 6
            following = False
            while time.monotonic() < deadline and not following:
                view = game.view()
                ball, left = ball_x(view), paddle_left(view)
                if ball is not None and left is not None and 50 <= ball <= 286:
                    samples.append((ball, left + 24))
                recent = samples[-20:]
                under = [b for b, p in recent if abs(b - p) <= 6]
                following = (len(recent) >= 8 and len(under) >= 0.8 * len(recent)
                             and max(under) - min(under) >= 20)
                time.sleep(0.05)
            log('autoplay attempt %d: %s' % (attempt + 1, 'following' if following else
                                             'not following (%d samples)' % len(samples)))
            if following:
                break
        else:
            raise Failure('with Alt 250 typed the paddle does not follow the ball')
        log('autoplay: the paddle follows the ball')

        # Closing ends the game at once with exit code 0, as closing the window does.
        began = time.monotonic()
        game.proc.send_signal(signal.SIGTERM)
        code = game.wait_exit(10)
        took = time.monotonic() - began
        if code != 0:
            raise Failure('exit code %s after the quit request: %s' % (code, game.stderr()))
        if windows():
            raise Failure('the window is still there after quitting')
        log('quit request: exit code 0 after %.0f ms' % (took * 1000))
    finally:
        game.kill()


def gl_renderer_picture(plonk, workdir, pictures):
    """On a virtual display the game draws into the window's own pixels (OpenGL would be
    rasterised on the CPU); the OpenGL path, which a real GPU takes, must show the same."""
    game = Game(plonk, workdir, 'run3', {'SDL_RENDER_DRIVER': 'opengl'})
    try:
        capture = game.find_window()
        game.wait_for('instructions (OpenGL)', instructions_shown, 20)
        windowed = (capture.width, capture.height)
        check_picture(game, pictures, windowed, 'title (OpenGL)')
        fullscreen_on_and_off(game, pictures, windowed)
        xdotool('windowmove', game.window, '0', '0')
        xdotool('windowsize', game.window, '1200', '720')
        check_picture(game, pictures, (1200, 720), '4:3 picture in a wide window (OpenGL)')
        game.proc.send_signal(signal.SIGTERM)
        code = game.wait_exit(10)
        if code != 0:
            raise Failure('exit code %s after the quit request: %s' % (code, game.stderr()))
        log('OpenGL renderer: the same pictures as the window\'s own pixels')
    finally:
        game.kill()


def no_display(plonk):
    """With no display to open a window on, the game says so and ends; it does not run unseen."""
    env = {k: v for k, v in os.environ.items()
           if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'SDL_VIDEODRIVER')}
    env['ASAN_OPTIONS'] = ':'.join(filter(None, [env.get('ASAN_OPTIONS'), 'detect_leaks=0']))
    try:
        result = subprocess.run([plonk], env=env, capture_output=True, text=True, timeout=20)
    except subprocess.TimeoutExpired:
        raise Failure('with no display the game did not end within 20 s')
    ours = [line for line in result.stderr.splitlines() if line.startswith('plonk: ')]
    if result.returncode != 1 or not ours or \
            not ours[-1].startswith('plonk: cannot open a window: '):
        raise Failure('with no display: exit %s, stderr %r' % (result.returncode, result.stderr))
    log('no display: %s' % ours[-1])


def main():
    plonk, replay, workdir = sys.argv[1], sys.argv[2], sys.argv[3]

    def checks():
        no_display(plonk)
        pictures = runner_title_pictures(replay, workdir)
        log('%d distinct title pictures from the runner' % len(pictures))
        audio = play_title_stage_paddle_and_exit(plonk, workdir, pictures)
        check_title_tones(audio)
        autoplay_follows_ball(plonk, workdir)
        gl_renderer_picture(plonk, workdir, pictures)

    return run_checks(checks, 'all checks passed')


if __name__ == '__main__':
    sys.exit(main())
