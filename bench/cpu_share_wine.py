#!/usr/bin/env python3
"""cpu_share.py's measurement of plonk.exe under Wine: the same autoplay, the same figures, plus
the Wine server's share (Wine's window messages and waits go through it).

    python3 bench/cpu_share_wine.py PLONK_EXE [--seconds 60] [--settle 5] [--audio disk|dummy]
                                    [--render-driver NAME]

A Wine prefix of the run's own is made in a temporary folder first (wineboot, about 10 s), its
server started in the foreground so that its CPU time can be read. The process measured is the
Windows program's (wine execs into it). Needs wine (wine64) and what cpu_share.py needs.
Exit code as cpu_share.py's.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cpu_share  # noqa: E402


def main():
    if len(sys.argv) < 2 or sys.argv[1].startswith('-'):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    exe = os.path.abspath(sys.argv[1])
    if not os.path.isfile(exe):
        print('cpu: no %s' % exe, file=sys.stderr)
        return 2
    if shutil.which('wine') is None or shutil.which('wineserver') is None:
        print('cpu: wine is missing (package wine64)', file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory(prefix='plonk-cpu-wine.') as workdir:
        os.makedirs(os.path.join(workdir, 'home'))
        os.environ.update(WINEPREFIX=os.path.join(workdir, 'prefix'), WINEDEBUG='-all',
                          WINEDLLOVERRIDES='mscoree,mshtml=', LC_ALL='C.UTF-8',
                          HOME=os.path.join(workdir, 'home'))
        subprocess.run(['wineboot', '-i'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=180)
        subprocess.run(['wineserver', '-w'], timeout=60)
        server = subprocess.Popen(['wineserver', '-f', '-p'])
        # The program under Wine, as cpu_share.py starts a program: wine execs into it, so the
        # process measured is the game's own. SDL's video driver on Windows is its own, not the
        # x11 that cpu_share.py names.
        wrapper = os.path.join(workdir, 'plonk-wine')
        with open(wrapper, 'w') as f:
            f.write('#!/bin/sh\nexec env -u SDL_VIDEODRIVER wine "%s" "$@"\n' % exe)
        os.chmod(wrapper, 0o755)

        measure = cpu_share.measure

        def measure_with_server(game, xvfb, seconds):
            first = cpu_share.Snapshot(server.pid)
            figures = measure(game, xvfb, seconds)
            last = cpu_share.Snapshot(server.pid)
            figures['wineserver'] = 100 * (last.total - first.total) / (last.at - first.at)
            return figures

        report = cpu_share.report

        def report_with_server(figures, args):
            report(figures, args)
            print('  wineserver:     %.1f %%' % figures['wineserver'])

        popen = subprocess.Popen

        def popen_noreset(command, *args, **kwargs):
            # Every Xvfb of ours keeps its state when its last client goes (-noreset).
            if command and command[0] == 'Xvfb':
                command = [command[0], '-noreset', *command[1:]]
            return popen(command, *args, **kwargs)

        cpu_share.measure = measure_with_server
        cpu_share.report = report_with_server
        cpu_share.subprocess.Popen = popen_noreset
        sys.argv = [sys.argv[0], wrapper, *sys.argv[2:]]
        try:
            return cpu_share.main()
        finally:
            cpu_share.subprocess.Popen = popen
            subprocess.run(['wineserver', '-k'], timeout=60)
            server.wait(timeout=60)


if __name__ == '__main__':
    sys.exit(main())
