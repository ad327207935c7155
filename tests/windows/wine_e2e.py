"""The Windows programs under Wine, checked against the Linux build.

    wine_e2e.py LINUX_APP_DIR WINDOWS_APP_DIR WINDOWS_TESTS_DIR WORKDIR
        (DISPLAY and WINEPREFIX name the X server and a booted Wine prefix; WINDOWS_TESTS_DIR
        holds start_detached.exe and window_text.exe)

- replays: plonk-replay.exe runs every committed script (the test scripts, the demo, the fuzz
  corpus, and one under a UTF-8 name into a UTF-8 folder) to the Linux runner's outputs, file
  by file and byte for byte, with the same exit status, standard output and standard error;
- texts: --help, --version and bad command lines print what the Linux programs print, also
  from plonk.exe, a window program, into a redirected standard output;
- a Linux recording: made by plonk --record in the window, replayed by plonk-replay.exe to the
  Linux replay's outputs and the same "ended at P";
- the programs' resources, read from their files: both carry the icon and the version, and
  plonk.exe's manifest declares per-monitor (v2) DPI awareness;
- started as Explorer starts it (no console, no standard handles), plonk.exe shows a failed
  start in a message box holding what standard error says, and the settings' warnings in one box
  before it; %LOCALAPPDATA%\\plonk\\plonk.log holds both, and keeps the last five runs;
- plonk.exe at 144 DPI: its window is 3 x 320x240 screen pixels and shows the runner's title
  screen pixel for pixel; F12 saves the runner's
  picture in the Pictures known folder; a session recorded
  under Wine (keys through XTEST) holds \\n line ends only and replays on Linux to the window's
  exit screen, and under Wine to the same outputs;
- settings: under profiles named in Cyrillic and in Chinese, the roaming application-data
  folder's settings (UTF-16, as PowerShell writes them) are read, and written back at the end
  of a window's session, the volume F10 set included.
Every check that waits polls with a timeout.
"""

import concurrent.futures
import glob
import os
import re
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'e2e'))

import pe_resources  # noqa: E402
import screen_grab  # noqa: E402
from e2e_driver import (Failure, Game, check_picture, instructions_shown, log,  # noqa: E402
                        run_checks, runner_title_pictures, windows, xdotool)
from session_e2e import escape_and_compare, keys, leave_title  # noqa: E402

SCALE = 3
TITLE = 'Plonkatronicwhizzle'
# Windows' "150%" is 144 DPI; a program that is not DPI-aware is stretched there.
DPI = 144


def run(command, timeout=120):
    result = subprocess.run(command, capture_output=True, timeout=timeout)
    return result.returncode, result.stdout, result.stderr


def files_of(folder):
    found = {}
    for base, _dirs, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            found[os.path.relpath(path, folder)] = path
    return found


def same_folders(linux_dir, wine_dir, what, skip=()):
    """Every file of the two folders, byte for byte; returns how many were compared."""
    a = {k: v for k, v in files_of(linux_dir).items() if k not in skip}
    b = {k: v for k, v in files_of(wine_dir).items() if k not in skip}
    if a.keys() != b.keys():
        raise Failure('%s: Linux wrote %s, Wine %s' % (what, sorted(a), sorted(b)))
    for name in sorted(a):
        with open(a[name], 'rb') as f, open(b[name], 'rb') as g:
            if f.read() != g.read():
                raise Failure('%s: %s differs between Linux and Wine' % (what, name))
    return len(a)


def wine_run(command, what):
    """A Windows program under Wine. A run that ended with no word from the program (Wine's own
    failures exit 1 with Wine's message or none) is run once more, and said so."""
    result = run(command)
    code, out, err = result
    if code != 0 and not out and not err.startswith(b'plonk'):
        log('%s: Wine ended the run with %d and %r; once more' % (what, code, err))
        result = run(command)
    return result


def same_run(linux_command, wine_command, what):
    linux, wine = run(linux_command), wine_run(wine_command, what)
    for label, x, y in zip(('exit status', 'standard output', 'standard error'), linux, wine):
        if x != y:
            # What each side said, so that a failure of Wine's own can be told from ours.
            raise Failure('%s: %s: Linux %r, Wine %r (standard error: Linux %r, Wine %r)'
                          % (what, label, x, y, linux[2], wine[2]))
    return linux


def committed_scripts():
    scripts = []
    for folder in ('tests/scripts', 'fuzz/corpus'):
        scripts += [os.path.join(ROOT, folder, n) for n in sorted(os.listdir(
            os.path.join(ROOT, folder)))]
    return scripts + [os.path.join(ROOT, 'docs', 'demo.txt')]


def replays(linux_replay, wine_replay, workdir):
    scripts = committed_scripts()
    # A script and a folder named in UTF-8 beyond any code page: the wide file APIs.
    utf8 = os.path.join(workdir, 'scripts \u2713 \u00e9\u03bb')
    os.makedirs(utf8)
    shutil.copy(os.path.join(ROOT, 'tests', 'scripts', 'replay_title.txt'),
                os.path.join(utf8, 't\u00eftle \u263a.txt'))
    scripts.append(os.path.join(utf8, 't\u00eftle \u263a.txt'))

    def one(index_script):
        index, script = index_script
        name = '%02d-%s \u2713' % (index, os.path.basename(script))
        linux_out = os.path.join(workdir, 'linux', name)
        wine_out = os.path.join(workdir, 'wine', name)
        same_run([linux_replay, script, linux_out], ['wine', wine_replay, script, wine_out],
                 os.path.relpath(script, ROOT))
        if os.path.isdir(linux_out) or os.path.isdir(wine_out):
            return same_folders(linux_out, wine_out, os.path.relpath(script, ROOT))
        return 0

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        counts = list(pool.map(one, enumerate(scripts)))
    log('replays: %d scripts, %d output files, the same bytes from plonk-replay.exe'
        % (len(scripts), sum(counts)))


# What plonk --help says differently on Windows: its folders.
WINDOWS_WORDS = [(b'~/.config/plonk/plonk.conf', b'%APPDATA%\\plonk\\plonk.conf'),
                 (b'the pictures folder', b'the Pictures folder')]


def texts(linux_dir, windows_dir):
    cases = [('plonk', ['--help']), ('plonk', ['--version']), ('plonk', ['--bogus']),
             ('plonk', ['--scale', '9']), ('plonk', ['--record']),
             ('plonk-replay', ['--help']), ('plonk-replay', ['--version']),
             ('plonk-replay', ['--bogus']), ('plonk-replay', []),
             ('plonk-replay', ['no such script.txt', 'out'])]
    for program, args in cases:
        linux = [os.path.join(linux_dir, program), *args]
        wine = ['wine', os.path.join(windows_dir, program + '.exe'), *args]
        what = ' '.join([program, *args])
        if program == 'plonk' and args == ['--help']:
            code, out, err = run(linux)
            for unix, windows in WINDOWS_WORDS:
                if unix not in out:
                    raise Failure('plonk --help no longer says %r' % unix)
                out = out.replace(unix, windows)
            if wine_run(wine, what) != (code, out, err):
                raise Failure('plonk.exe --help: not the Linux text in Windows words: %r'
                              % (wine_run(wine, what),))
            continue
        same_run(linux, wine, what)
    log('texts: %d command lines print the same on Linux and Wine' % len(cases))


def program_resources(linux_dir, windows_dir):
    version = run([os.path.join(linux_dir, 'plonk'), '--version'])[1].decode().split()[-1]
    for program in ('plonk', 'plonk-replay'):
        found = pe_resources.resources(os.path.join(windows_dir, program + '.exe'))
        if (pe_resources.RT_GROUP_ICON, 1) not in found:
            raise Failure('%s.exe has no icon' % program)
        info = found.get((pe_resources.RT_VERSION, 1), b'')
        for text in ('ProductVersion', version, '%s.exe' % program):
            if text.encode('utf-16-le') not in info:
                raise Failure('%s.exe: its version information holds no %r' % (program, text))
        if (pe_resources.RT_MANIFEST, 1) not in found:
            raise Failure('%s.exe has no manifest' % program)
    manifest = ElementTree.fromstring(
        pe_resources.resources(os.path.join(windows_dir, 'plonk.exe'))[(pe_resources.RT_MANIFEST, 1)])
    settings = {element.tag.split('}')[-1]: (element.text or '').strip()
                for element in manifest.iter() if element.tag.endswith(('dpiAware', 'dpiAwareness'))}
    awareness = [a.strip() for a in settings.get('dpiAwareness', '').split(',')]
    if awareness[:1] != ['PerMonitorV2'] or settings.get('dpiAware') != 'true/pm':
        raise Failure('plonk.exe\'s manifest declares %r, not per-monitor v2 DPI awareness'
                      % settings)
    log('resources: both programs carry the icon and version %s; plonk.exe\'s manifest: %s'
        % (version, settings))


def message_box(launcher_proc, reader, what, shown=None):
    """The texts of the message box that comes up (found on the X display by its title, read by
    window_text.exe), once it is up; then closed with Enter."""
    deadline = time.monotonic() + 60
    window = None
    while time.monotonic() < deadline and window is None:
        if launcher_proc.poll() is not None:
            raise Failure('%s: plonk.exe ended with %s and no message box'
                          % (what, launcher_proc.returncode))
        found = subprocess.run(['xdotool', 'search', '--name', '^%s$' % TITLE],
                               capture_output=True, text=True, timeout=30).stdout.split()
        window = next((w for w in found if w != shown), None)
        if window is None:
            time.sleep(0.2)
    if window is None:
        raise Failure('%s: no message box on the display within 60 s' % what)
    code, out, err = run(['wine', reader, TITLE])
    if code != 0:
        raise Failure('%s: window_text.exe found no window %r: %r' % (what, TITLE, err))
    xdotool('windowfocus', '--sync', window)
    keys('Return')
    return window, out.decode('utf-8').replace('\r\n', '\n')


def run_log(workdir):
    found = glob.glob(os.path.join(os.environ['WINEPREFIX'], 'drive_c', 'users', '*', 'AppData',
                                   'Local', 'plonk', 'plonk.log'))
    if not found:
        raise Failure('no plonk.log in %%LOCALAPPDATA%%\\plonk')
    with open(found[0], encoding='utf-8') as f:
        return f.read()


def failures_shown(windows_dir, tests_dir, workdir):
    plonk_exe = os.path.join(windows_dir, 'plonk.exe')
    launcher = os.path.join(tests_dir, 'start_detached.exe')
    reader = os.path.join(tests_dir, 'window_text.exe')
    config = os.path.join(workdir, 'bad settings.conf')
    with open(config, 'w') as f:
        f.write('[window]\nscale = 99\n')
    unwritable = os.path.join(workdir, 'no such folder', 'game.txt')
    cases = [('a bad option', ['--scale', '9'], False),
             ('a warning, then a recording that cannot be written',
              ['--config', config, '--record', unwritable], True)]
    for what, args, warned in cases:
        # What the same run says on a standard error that is read: the boxes' text.
        code, _, said = wine_run(['wine', plonk_exe, *args], what)
        said = said.decode('utf-8')
        if code != 2 or not said:
            raise Failure('%s: plonk.exe exit %d, %r' % (what, code, said))
        lines = said.splitlines()
        warnings = [line for line in lines if warned and 'scale' in line]
        fatal = [line for line in lines if line not in warnings]
        proc = subprocess.Popen(['wine', launcher, plonk_exe, *args], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        try:
            shown = None
            if warned:
                shown, text = message_box(proc, reader, what + ' (warnings)')
                if [line for line in text.splitlines() if line != 'OK'] != warnings:
                    raise Failure('%s: the warnings\' box says %r, standard error %r'
                                  % (what, text, warnings))
            _, text = message_box(proc, reader, what, shown)
            if [line for line in text.splitlines() if line != 'OK'] != fatal:
                raise Failure('%s: the box says %r, standard error %r' % (what, text, fatal))
            code = proc.wait(timeout=60)
        finally:
            if proc.poll() is None:
                proc.kill()
        if code != 2:
            raise Failure('%s: exit status %d after the box, not 2' % (what, code))
        last = run_log(workdir).split('\n== ')[-1].splitlines()
        if last[1:] != lines or not last[0].endswith(' '.join(args)):
            raise Failure('%s: the log\'s last run is %r, standard error said %r'
                          % (what, last, lines))
        log('message boxes: %s: %s' % (what, ' | '.join(lines)))
    # Five runs kept: the two above, the two runs of the same cases read from standard error,
    # and the last ones before them.
    for _ in range(4):
        wine_run(['wine', plonk_exe, '--scale', '9'], 'a run for the log')
    runs = run_log(workdir).count('\n== ') + 1
    if runs != 5:
        raise Failure('plonk.log keeps %d runs, not 5' % runs)
    log('plonk.log: the last 5 runs, each under its command line')


def set_dpi(dpi):
    """Windows' display scaling, as its settings set it (Wine reads it when a program starts)."""
    code, _, err = run(['wine', 'reg', 'add', r'HKCU\Control Panel\Desktop', '/v', 'LogPixels',
                        '/t', 'REG_DWORD', '/d', str(dpi), '/f'])
    if code != 0:
        raise Failure('wine reg add LogPixels: %r' % err)


class Refinding:
    """A game whose window may be replaced while it runs (Wine makes a new X window when a
    renderer takes one over; a busy display may too): a window that can no longer be captured
    is looked for again, among the game's windows, before the game is given up."""

    def grab(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise Failure('%s: the game ended early with %s: %s'
                              % (self.name, self.proc.returncode, self.stderr()))
            capture = screen_grab.grab(self.window)
            if capture is None:
                for w in self.candidate_windows():
                    found = screen_grab.grab(w)
                    if found is not None and found.width >= 320 and found.height >= 240:
                        log('%s: its window is now %s (was %s)' % (self.name, w, self.window))
                        self.window, capture = w, found
                        self.focus()
                        break
            if capture is not None:
                self.last = capture
                return capture
            time.sleep(0.1)
        raise Failure('%s: the window can no longer be captured' % self.name)


class WineSession(Refinding, Game):
    """One run of plonk.exe under Wine, its window found by its title."""

    def __init__(self, plonk_exe, workdir, name, args):
        self.name = name
        self.workdir = workdir
        self.audio = os.path.join(workdir, name + '.raw')
        env = {k: v for k, v in os.environ.items() if k != 'SDL_VIDEODRIVER'}
        env.update(SDL_AUDIODRIVER='disk', SDL_DISKAUDIOFILE=self.audio)
        self.stdout_path = os.path.join(workdir, name + '.stdout')
        self.stderr_path = os.path.join(workdir, name + '.stderr')
        with open(self.stdout_path, 'w') as out, open(self.stderr_path, 'w') as err:
            self.proc = subprocess.Popen(['wine', plonk_exe, *args], env=env, stdout=out,
                                         stderr=err)
        self.window = None
        self.last = None

    def candidate_windows(self):
        return windows()

    def focus(self):
        xdotool('windowfocus', '--sync', self.window)


def screenshot(session, pictures):
    """F12 at the title: the picture goes to Windows' Pictures folder, as a runner shot."""
    keys('F12')
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        m = re.search(r'^plonk: screenshot saved to (.*)$', session.stdout(), re.M)
        if m:
            break
        time.sleep(0.1)
    else:
        raise Failure('plonk.exe: F12 saved no screenshot: %r %r'
                      % (session.stdout(), session.stderr()))
    saved = m.group(1)
    if not re.fullmatch(r'C:\\users\\[^\\]+\\Pictures\\plonk-\d{8}-\d{6}\.png', saved):
        raise Failure('plonk.exe: F12 saved to %r, not the Pictures folder' % saved)
    path = subprocess.run(['winepath', '-u', saved], capture_output=True, text=True,
                          timeout=30).stdout.strip()
    if screen_grab.read_indexed_png(path) not in pictures:
        raise Failure('plonk.exe: %s is none of the runner\'s title pictures' % saved)
    log('plonk.exe: F12 saved the runner\'s title picture to %s' % saved)


def replay_on_wine(wine_replay, linux_outdir, what):
    """The script a session's check replayed on Linux, replayed by plonk-replay.exe."""
    script = os.path.join(linux_outdir, 'script.txt')
    wine_outdir = linux_outdir + '-wine'
    code, out, err = run(['wine', wine_replay, script, wine_outdir])
    if code != 0:
        raise Failure('%s: plonk-replay.exe: exit %d: %r' % (what, code, err))
    count = same_folders(linux_outdir, wine_outdir, what, skip=('script.txt',))
    return out.decode().strip().splitlines()[-1], count


def linux_recording(linux_dir, wine_replay, workdir):
    from session_e2e import Session

    class LinuxSession(Refinding, Session):
        pass

    record = os.path.join(workdir, 'linux-recording.txt')
    session = LinuxSession(os.path.join(linux_dir, 'plonk'), workdir, 'linux',
                      ['--scale', str(SCALE), '--record', record])
    try:
        session.find_window()
        leave_title(session)
        keys('Left', 'Left', 'Right', 'Up', 'Right', 'Right', 'Return', 'Left', delay=120)
        _, ended, _, _ = escape_and_compare(session, os.path.join(linux_dir, 'plonk-replay'),
                                            record, 'linux recording')
    finally:
        session.kill()
    summary, count = replay_on_wine(wine_replay, os.path.join(workdir, 'linux-replay'),
                                    'linux recording')
    if summary != 'ended at %d' % ended:
        raise Failure('linux recording: plonk-replay.exe says %r, the recording ended at %d'
                      % (summary, ended))
    log('a Linux recording: plonk-replay.exe %s, its %d files as on Linux' % (summary, count))


def wine_window_and_recording(linux_dir, windows_dir, workdir, pictures):
    record = os.path.join(workdir, 'wine-recording.txt')
    session = WineSession(os.path.join(windows_dir, 'plonk.exe'), workdir, 'wine',
                          ['--scale', str(SCALE), '--record', record])
    try:
        capture = session.find_window(timeout=90)
        log('plonk.exe at %d DPI: window %s, %dx%d'
            % (DPI, session.window, capture.width, capture.height))
        # Aware of the DPI, the game sizes its window in the screen's pixels: a whole multiple
        # of the picture, drawn by the game, not stretched by the system.
        if (capture.width, capture.height) != (SCALE * 320, SCALE * 240):
            raise Failure('plonk.exe --scale %d at %d DPI: a window of %dx%d, not %dx%d'
                          % (SCALE, DPI, capture.width, capture.height, SCALE * 320, SCALE * 240))
        session.wait_for('instructions', instructions_shown, 60)
        check_picture(session, pictures, (capture.width, capture.height), 'plonk.exe title')
        screenshot(session, pictures)
        leave_title(session)
        keys('Right', 'Right', 'Up', 'Left', 'Return', 'Left', 'Left', delay=120)
        _, ended, _, _ = escape_and_compare(session, os.path.join(linux_dir, 'plonk-replay'),
                                            record, 'wine recording')
    finally:
        session.kill()
    with open(record, 'rb') as f:
        if b'\r' in f.read():
            raise Failure('the recording plonk.exe wrote holds \\r')
    log('plonk.exe --record: \\n line ends; replayed on Linux to the window\'s exit screen, '
        'ended at %d' % ended)
    summary, count = replay_on_wine(os.path.join(windows_dir, 'plonk-replay.exe'),
                                    os.path.join(workdir, 'wine-replay'), 'wine recording')
    log('the Wine recording under plonk-replay.exe: %s, its %d files as on Linux'
        % (summary, count))


SHELL_FOLDERS = r'HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders'


def settings_under_profiles(windows_dir, workdir):
    """The settings in the roaming application-data folder of a profile named outside the ANSI
    code page: read (--print-config, a UTF-16 file as PowerShell writes one) and written back
    at the end of a window's session (its place, and the volume F10 set), in UTF-16 still."""
    plonk_exe = os.path.join(windows_dir, 'plonk.exe')
    for index, profile in enumerate(('Пётр', '张伟')):
        roaming = os.path.join(os.environ['WINEPREFIX'], 'drive_c', 'users', profile, 'AppData',
                               'Roaming')
        os.makedirs(os.path.join(roaming, 'plonk'), exist_ok=True)
        config = os.path.join(roaming, 'plonk', 'plonk.conf')
        with open(config, 'wb') as f:
            f.write('[sound]\r\nvolume = 30\r\n'.encode('utf-16'))  # its mark, little end first
        code, _, err = run(['wine', 'reg', 'add', SHELL_FOLDERS, '/v', 'AppData', '/t',
                            'REG_EXPAND_SZ', '/d', 'C:\\users\\%s\\AppData\\Roaming' % profile,
                            '/f'])
        if code != 0:
            raise Failure('profile %s: reg add: %r' % (profile, err))
        code, out, err = wine_run(['wine', plonk_exe, '--print-config'], 'print-config')
        if code != 0 or b'\nvolume = 30\n' not in out or err:
            raise Failure('profile %s: --print-config exit %d, %r, %r' % (profile, code, out, err))
        session = WineSession(plonk_exe, workdir, 'profile%d' % index, ['--scale', '1'])
        try:
            session.find_window(timeout=90)
            session.wait_for('instructions', instructions_shown, 60)
            session.focus()
            keys('F10')
            time.sleep(0.5)
            # WM_CLOSE, as the window's close button: the session ends as the player ends it.
            run(['wine', 'taskkill', '/im', 'plonk.exe'])
            code = session.wait_exit(30)
        finally:
            session.kill()
        with open(config, 'rb') as f:
            raw = f.read()
        if not raw.startswith(b'\xff\xfe'):
            raise Failure('profile %s: the settings are no longer UTF-16: %r' % (profile, raw))
        text = raw.decode('utf-16')
        if code != 0 or 'volume = 40\r\n' not in text or '\r\nwidth = ' not in text:
            raise Failure('profile %s: exit %s, the settings written back: %r (%s)'
                          % (profile, code, text, session.stderr()))
    log('settings under the profiles Пётр and 张伟: read, and written back in UTF-16 at the end')


def main():
    linux_dir, windows_dir, tests_dir, workdir = sys.argv[1:5]
    wine_replay = os.path.join(windows_dir, 'plonk-replay.exe')

    def checks():
        program_resources(linux_dir, windows_dir)
        replays(os.path.join(linux_dir, 'plonk-replay'), wine_replay, workdir)
        texts(linux_dir, windows_dir)
        failures_shown(windows_dir, tests_dir, workdir)
        # The Linux window first, while no window of Wine's is on the display.
        linux_recording(linux_dir, wine_replay, workdir)
        pictures = runner_title_pictures(os.path.join(linux_dir, 'plonk-replay'), workdir)
        set_dpi(DPI)
        wine_window_and_recording(linux_dir, windows_dir, workdir, pictures)
        settings_under_profiles(windows_dir, workdir)

    return run_checks(checks, 'all Wine checks passed', who='wine')


if __name__ == '__main__':
    sys.exit(main())
