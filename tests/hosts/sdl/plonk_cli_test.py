"""plonk's command line: each option and failure case, what it prints first and its exit code.

    plonk_cli_test.py PLONK_EXE

Runs with no display (DISPLAY and WAYLAND_DISPLAY cleared), so that any case that would open a
window shows instead the no-display message; none of these needs a screen.
"""

import os
import subprocess
import sys
import tempfile

HINT = 'usage: plonk [OPTION]... [FILE]  (plonk --help lists them)'
NO_DISPLAY = ('plonk: cannot open a window: no display at DISPLAY (not set) or '
              'WAYLAND_DISPLAY (not set): ')

# argv, the stream to read, its expected first line (a prefix when it ends with '...'), the
# second line (None: not checked), exit code.
CASES = [
    (['--help'], 'out', 'usage: plonk [OPTION]...', 'Plonkatronicwhizzle, the paddle-and-ball game.', 0),
    (['--version'], 'out', 'plonk 1.1.0', None, 0),
    (['--vers'], 'out', 'plonk 1.1.0', None, 0),
    (['--fullscreen', '--help'], 'out', 'usage: plonk [OPTION]...', None, 0),
    (['--scale', '0'], 'err', 'plonk: bad value for --scale: "0" (a whole number from 1 to 8)', HINT, 2),
    (['--scale', '9'], 'err', 'plonk: bad value for --scale: "9" (a whole number from 1 to 8)', HINT, 2),
    (['--scale=2x'], 'err', 'plonk: bad value for --scale: "2x" (a whole number from 1 to 8)', HINT, 2),
    (['--scale', ''], 'err', 'plonk: bad value for --scale: "" (a whole number from 1 to 8)', HINT, 2),
    (['--scale'], 'err', 'plonk: --scale needs a value', HINT, 2),
    (['--record'], 'err', 'plonk: --record needs a value', HINT, 2),
    (['--record='], 'err', 'plonk: --record needs a file name', HINT, 2),
    (['--shots='], 'err', 'plonk: --shots needs a folder', HINT, 2),
    (['--bogus'], 'err', 'plonk: unknown option --bogus', HINT, 2),
    (['-f'], 'err', 'plonk: unknown option -f', HINT, 2),
    (['--s', '2'], 'err', 'plonk: ambiguous option --s (--scale, --shots)', HINT, 2),
    (['--no-pause=yes'], 'err', 'plonk: --no-pause takes no value', HINT, 2),
    (['/nonexistent/game.txt'], 'err',
     'plonk: cannot read /nonexistent/game.txt: No such file or directory', None, 2),
    (['--play', '/nonexistent/game.txt'], 'err',
     'plonk: cannot read /nonexistent/game.txt: No such file or directory', None, 2),
    (['--play='], 'err', 'plonk: --play needs a file name', HINT, 2),
    (['a.txt', 'b.txt'], 'err', 'plonk: unexpected argument "b.txt"', HINT, 2),
    (['--record', '/nonexistent-folder/rec.txt'], 'err',
     'plonk: cannot write the recording /nonexistent-folder/rec.txt: No such file or directory',
     None, 2),
    (['--volume', '101'], 'err', 'plonk: bad value for --volume: "101" (a whole number from 0 to 100)', HINT, 2),
    (['--volume=-1'], 'err', 'plonk: bad value for --volume: "-1" (a whole number from 0 to 100)', HINT, 2),
    (['--config'], 'err', 'plonk: --config needs a value', HINT, 2),
    (['--config='], 'err', 'plonk: --config needs a file name', HINT, 2),
    (['--print-config'], 'out', "# plonk's settings. Saved as ~/.config/plonk/plonk.conf (or where XDG_CONFIG_HOME says),", None, 0),
    (['--print-config=x'], 'err', 'plonk: --print-config takes no value', HINT, 2),
    # A settings file that cannot be read never stops the game: one warning, then the display.
    (['--config', '/'], 'err', 'plonk: /: cannot be read (it is a folder); using the default settings', NO_DISPLAY + '...', 1),
    (['--shots', '/dev/null/shots'], 'err',
     'plonk: cannot keep screenshots in /dev/null/shots: Not a directory', None, 2),
    ([], 'err', NO_DISPLAY + '...', None, 1),
    (['--fullscreen', '--scale', '8', '--no-pause', '--shots', '/tmp'], 'err',
     NO_DISPLAY + '...', None, 1),
]


def run(plonk, argv, env):
    return subprocess.run([plonk, *argv], env=env, capture_output=True, text=True, timeout=30)


def matches(line, expected):
    if expected is None:
        return True
    return line.startswith(expected[:-3]) if expected.endswith('...') else line == expected


def main():
    plonk = sys.argv[1]
    env = {k: v for k, v in os.environ.items()
           if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'SDL_VIDEODRIVER', 'XDG_RUNTIME_DIR')}
    env['ASAN_OPTIONS'] = ':'.join(filter(None, [env.get('ASAN_OPTIONS'), 'detect_leaks=0']))
    # The test's own settings folder: the player's settings neither change what plonk says here
    # nor are changed by it.
    config_home = tempfile.TemporaryDirectory()
    env['XDG_CONFIG_HOME'] = config_home.name
    failures = []
    print('%-48s | %-90s | exit' % ('arguments', 'first line'))
    for argv, stream, first, second, code in CASES:
        result = run(plonk, argv, env)
        text = result.stdout if stream == 'out' else result.stderr
        lines = text.splitlines() or ['']
        print('%-48s | %-90s | %d' % (' '.join(argv) or '(none)', lines[0], result.returncode))
        if not matches(lines[0], first) or result.returncode != code or \
                (second is not None and (len(lines) < 2 or not matches(lines[1], second))):
            failures.append('%r: exit %d, %s %r' % (argv, result.returncode, stream, text))
        # An error never opens a window, so it never gets as far as SDL.
        if code == 2 and 'window' in text:
            failures.append('%r looked for a display' % argv)
    # The help names every option and the screenshot key.
    help_text = run(plonk, ['--help'], env).stdout
    for word in ('--fullscreen', '--scale N', '--record FILE', '--shots DIR', '--no-pause',
                 '--volume N', '--config FILE', '--print-config', '--play FILE', '--help',
                 '--version', 'F12', 'F9, F10', 'Escape', 'PageUp, PageDown', 'Home, End',
                 'take over'):
        if word not in help_text:
            failures.append('--help does not mention %s' % word)
    # An empty SDL_VIDEODRIVER is no driver asked for: SDL's invisible drivers stay out of
    # reach, so the player hears there is no display instead of a game nobody can see.
    result = run(plonk, [], dict(env, SDL_VIDEODRIVER=''))
    if result.returncode != 1 or not result.stderr.startswith(NO_DISPLAY):
        failures.append('empty SDL_VIDEODRIVER: exit %d %r' % (result.returncode, result.stderr))
    # A recording that can be written does not stop the game: the display is looked for next.
    # With none, no game was recorded: no file is left, and an earlier one keeps its game.
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, 'rec.txt')
        for earlier in (None, '0 key Space\n9 stop\n'):
            if earlier is not None:
                with open(path, 'w') as f:
                    f.write(earlier)
            result = run(plonk, ['--record', path], env)
            if result.returncode != 1 or not result.stderr.startswith(NO_DISPLAY):
                failures.append('--record with no display: exit %d %r'
                                % (result.returncode, result.stderr))
            left = open(path).read() if os.path.exists(path) else None
            if left != earlier:
                failures.append('--record with no display left %r in place of %r'
                                % (left, earlier))
    # Files to watch: each bad one stops plonk before any window with a line naming it (and
    # the script's line); a good one goes on to look for the display. None is written to.
    with tempfile.TemporaryDirectory() as work:
        def fixture(name, data):
            path = os.path.join(work, name)
            with open(path, 'wb') as f:
                f.write(data)
            return path
        header = b'# A session of plonk, recorded with --record; replay it with plonk-replay.\n'
        good = fixture('good.txt', header + b'clock 10:00:00.00\n5 key Space\n900 stop\n')
        crashed = fixture('crashed.txt', header + b'5 key Space\n900 key Le')
        rows = [
            ([fixture('empty.txt', b'')], 2, 'empty.txt: the file is empty: there is nothing to play'),
            ([work], 2, 'plonk: cannot read ' + work + ': Is a directory'),
            ([fixture('picture.png', b'\x89PNG\r\n\x1a\n\0\0\0\rIHDR')], 2,
             'picture.png: script line 1: '),
            ([fixture('bad.txt', b'10 key Space\n20 key Nope\n')], 2, 'bad.txt: script line 2: '),
            # Past the runner's longest run (1000 hours of game): refused before any window.
            (['--play', fixture('forever.txt', header + b'5 key Space\n2097390235 stop\n')], 2,
             'forever.txt: script line 3: the run would end at period 2097390235, longer than'),
            (['--play', good, '--record', good], 2, 'is the recording being played'),
            ([good], 1, NO_DISPLAY),
            (['--play', crashed], 1, 'plonk: ' + crashed + ': recording ends early'),
        ]
        before = {name: open(os.path.join(work, name), 'rb').read() for name in os.listdir(work)}
        for argv, code, text in rows:
            result = run(plonk, argv, env)
            print('%-48s | %-90s | %d' % (' '.join(os.path.basename(a) for a in argv),
                                          result.stderr.splitlines()[0] if result.stderr else '',
                                          result.returncode))
            if result.returncode != code or text not in result.stderr.splitlines()[0]:
                failures.append('%r: exit %d, err %r' % (argv, result.returncode, result.stderr))
            if code == 2 and 'window' in result.stderr:
                failures.append('%r looked for a display' % argv)
        after = {name: open(os.path.join(work, name), 'rb').read() for name in os.listdir(work)}
        if after != before:
            failures.append('playing changed the files: %r' % sorted(after))
    # The settings file: a bad line is one warning naming it, with the default, and the game
    # goes on to look for the display; the command line wins over the file in what is printed.
    settings = os.path.join(config_home.name, 'plonk', 'plonk.conf')
    os.makedirs(os.path.dirname(settings))
    with open(settings, 'w') as f:
        f.write('[sound]\nvolume = 40\n[window]\nscale = 12\n')
    result = run(plonk, ['--print-config', '--volume', '70'], env)
    expected = ('plonk: %s:4: bad value "12" for scale (a whole number from 0 to 8); using the '
                'default, 0\n' % settings)
    if result.returncode != 0 or result.stderr != expected or \
            '\nvolume = 70\n' not in result.stdout or '\nscale = 0\n' not in result.stdout:
        failures.append('--print-config with a settings file: exit %d %r %r'
                        % (result.returncode, result.stderr, result.stdout))
    result = run(plonk, [], env)
    if result.returncode != 1 or not result.stderr.startswith(expected + NO_DISPLAY):
        failures.append('a bad settings line stopped the game: exit %d %r'
                        % (result.returncode, result.stderr))
    # With no display no window was shown, so nothing was written back.
    if open(settings).read() != '[sound]\nvolume = 40\n[window]\nscale = 12\n':
        failures.append('the settings file was changed with no window')
    config_home.cleanup()
    for failure in failures:
        print('FAILED: ' + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
