#!/usr/bin/env python3
"""Soak run: ten hours of virtual play in one plonk-replay run, watching memory and speed.

    python3 bench/soak.py PLONK_REPLAY [--hours 10] [--workdir DIR]

The script writes a runner script, runs plonk-replay on it once, and while it runs watches for the
game state it writes at the end of every virtual hour (hN.json). When hN.json appears it reads the
runner's VmHWM (peak resident memory so far) and VmRSS from /proc/PID/status and its CPU time from
/proc/PID/schedstat, and takes the file's modification time as the moment the hour ended. At the
end it prints a table per hour and a one-line summary, and checks that the run held up. Exit code
0 when every check passed, 1 when one failed (the message says which), 2 for a bad command line.
Standard library only; needs Linux's /proc.

What is played (the generated script, deterministic: random.Random(1)):
- `1 key Space` leaves the title; the first stage starts.
- `3000 alt 250` twice: the autoplay code. A pass of the play loop reads the keyboard twice (the
  ball step's own read, which acts only on Down, and the key table's read), so of two keys typed
  in one period one reaches the key table, whichever read comes first. The code is never typed
  again: a second toggle would switch autoplay off, and the game would then wait for the player
  after the next lost ball.
- Backspace, twice in one period for the same reason, every RESTART_INTERVAL periods. Backspace
  starts the current stage again but keeps the stage number, so the game never reaches the
  champion screen (which would end the run) as long as no whole stage can be won between two
  restarts. Measured on 135 complete autoplay games, each from its own start clock (540
  stages, counted from one stage's caption to the next one's, stage 1 from the autoplay code),
  a stage took 25,200 to 69,000 periods, stage 1 at least 26,000. A Backspace that arrives
  during a level set-up or a prize animation acts only at the play loop's next key read, up
  to about 2,100 periods later. 12,000 periods (about 20.6 s) is under half the shortest
  stage seen, so even a lucky stage plus a late restart stays well clear, and it is long
  enough that a restart mostly gets through level 1 into level 2 or 3 (never 4 in a probe of
  every restart of the first two hours), so the level set-ups, prizes, lasers and missiles
  keep being exercised. The run also checks that the stage is still 1 at every hour, which
  would catch restarts that stopped working.
- Between two restarts, one to three other keys at random periods, at least GUARD periods apart
  from each other and from the restarts: s (sound), h followed a little later by Space to leave
  the help screen (Space is no command, so it is harmless when the h was taken by the ball
  step's read), Left, Right, Up (laser), Enter (missile), Down (stuck-ball reset) and the
  fast-paddle code `alt 251`. Never Escape (the exit screen ends the program) and never the
  autoplay code. The guard keeps a key from landing on the help screen's wait of an earlier h
  or from ending it in place of its own Space, and keeps the restarts clear of everything else.
- `state hN` at the last period of virtual hour N (N = 1..hours) and `stop` at the last one.
  No `sound` line: the WAV writer keeps every tone by design.

Checks:
- The runner exits 0 and its last line is `stopped at P` with P the stop period: never `ended`
  (the champion screen or the exit screen was reached) and never `error`.
- The stage is 1 in every hourly state (see the restarts above).
- Memory stays flat: the peak resident memory at the end (VmHWM at hour 10) is within 10% or
  2 MiB, whichever is larger, of the peak at hour 1.
- No slowdown that grows with time: the median time of the last three hours is at most 1.5
  times the median of the first three. Medians of three ignore one hour slowed by another
  program on a shared machine, while a real slowdown (a table that grows, a search that gets
  longer) raises all the late hours. The rule uses the runner's own CPU time per hour (from
  /proc/PID/schedstat, in nanoseconds), which other programs on the machine do not inflate;
  when any hour lacks it, the rule uses wall time. Wall time is reported either way. With
  fewer than six hours the groups are the first and last hours // 2 hours; with one hour there
  is nothing to compare.

Holding the runner at its end. Once the last state is written the runner would exit within a
millisecond or so, often before a 2 ms poll sees the file, and /proc forgets a process that has
exited. So its standard output is a pipe that is already full when it starts: its one line of
output, printed after the run, blocks until this script reads the filler, which it does once it
has seen the runner sitting in that write and has taken its figures there (the "whole run" line).
os.wait4's rusage is printed too, but its peak is no use for the runner's memory: an exec keeps
the larger of the old and the new program's peaks, so it is never below this Python process's
size at the fork. If a figure could still not be read at its hour, the runner's last write or
rusage stands in for it, marked * in the table. File modification times have the kernel's tick as
their resolution (a few milliseconds), small next to an hour's wall time.
"""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PERIODS_PER_SECOND_NUM = 1193182  # a period is 2048/1193182 s
PERIODS_PER_SECOND_DEN = 2048

AUTOPLAY_AT = 3000  # the period the autoplay code is typed in, well inside level 1's play
RESTART_INTERVAL = 12000  # periods between Backspaces; see the header for why
GUARD = 600  # periods (just over 1 s) kept free around each key event
HELP_LEAVE_MIN, HELP_LEAVE_MAX = 200, 1500  # delay of the Space that leaves the help screen
# The keys typed now and then, as script events; never Escape, never the autoplay code.
OTHER_KEYS = ['key s', 'key h', 'key Left', 'key Right', 'key Up', 'key Enter', 'key Down',
              'alt 251']

POLL_SECONDS = 0.002
IDLE_SECONDS = 0.5  # a sleeping runner with no CPU gained for this long is blocked
MEMORY_TOLERANCE = 0.10  # fraction of the hour-1 peak
MEMORY_TOLERANCE_KIB = 2 * 1024  # or this much, whichever is larger
SLOWDOWN_LIMIT = 1.5


def HourEnd(hour):
    """The period at which virtual hour `hour` ends, rounded to the nearest period."""
    num = hour * 3600 * PERIODS_PER_SECOND_NUM
    return (2 * num + PERIODS_PER_SECOND_DEN) // (2 * PERIODS_PER_SECOND_DEN)


def OtherKeyEvents(rng, start, end):
    """One to three random key events in [start, end), GUARD apart; h brings its Space."""
    events = []
    # Each event takes one slot of at least GUARD periods; an h with its Space fits in one
    # slot since HELP_LEAVE_MAX + GUARD is below the slot length used here.
    count = rng.randint(1, 3)
    slot = (end - start) // count
    for i in range(count):
        lo = start + i * slot + GUARD
        hi = start + (i + 1) * slot - GUARD - HELP_LEAVE_MAX
        period = rng.randint(lo, hi)
        event = rng.choice(OTHER_KEYS)
        events.append((period, event))
        if event == 'key h':
            events.append((period + rng.randint(HELP_LEAVE_MIN, HELP_LEAVE_MAX), 'key Space'))
    return events


def BuildScript(hours):
    """The runner script as a list of lines, and the stop period."""
    rng = random.Random(1)
    stop = HourEnd(hours)
    events = [(1, 'key Space'), (AUTOPLAY_AT, 'alt 250'), (AUTOPLAY_AT, 'alt 250')]
    restart = AUTOPLAY_AT
    while True:
        nextRestart = restart + RESTART_INTERVAL
        # The last stretch, shorter than an interval, gets no keys at all.
        if nextRestart + GUARD > stop:
            break
        events += OtherKeyEvents(rng, restart, nextRestart)
        events += [(nextRestart, 'key Backspace'), (nextRestart, 'key Backspace')]
        restart = nextRestart
    events += [(HourEnd(h), f'state h{h}') for h in range(1, hours + 1)]
    events.append((stop, 'stop'))
    # Stable sort: events of one period keep the order they were added in.
    events.sort(key=lambda e: e[0])
    lines = [
        '# Soak run written by bench/soak.py: autoplay with restarts and assorted keys.',
        f'# {hours} virtual hours, Backspace every {RESTART_INTERVAL} periods.',
    ]
    lines += [f'{period} {text}' for period, text in events]
    return lines, stop


def ReadStatus(pid):
    """VmHWM and VmRSS of process `pid` ('self' too) in KiB, or None when unreadable."""
    try:
        with open(f'/proc/{pid}/status') as f:
            fields = dict(line.split(':', 1) for line in f if ':' in line)
        return int(fields['VmHWM'].split()[0]), int(fields['VmRSS'].split()[0])
    except (OSError, KeyError, ValueError):
        return None  # gone, or a zombie whose memory is already released


def ReadCpuNs(pid):
    """CPU time so far of the process's main thread (the runner has only one) in ns, or None."""
    try:
        with open(f'/proc/{pid}/schedstat') as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def FilledPipe():
    """A pipe whose buffer is already full, and the number of filler bytes in it.

    The runner prints its last line only when the run is over. With its standard output on
    this pipe, that write blocks until the filler is read, which holds the finished runner
    alive for a moment: its memory figures can then be read from /proc at leisure, for the
    last hour and for the whole run, however quickly it would otherwise have exited.
    """
    readFd, writeFd = os.pipe()
    os.set_blocking(writeFd, False)
    filled = 0
    # Whole pages first, then single bytes, so that not even a short line fits afterwards.
    for chunk in (b'\0' * 4096, b'\0'):
        try:
            while True:
                filled += os.write(writeFd, chunk)
        except BlockingIOError:
            pass
    os.set_blocking(writeFd, True)  # shared with the runner, which must block, not fail
    return readFd, writeFd, filled


def BlockedOnOutput(pid, idle):
    """Whether the runner sits in its final write to the full pipe.

    The kernel's wait channel says so directly; where it is hidden, a runner that sleeps
    with no CPU time gained over a while is taken as blocked (it never sleeps otherwise).
    """
    try:
        with open(f'/proc/{pid}/wchan') as f:
            wchan = f.read().strip()
    except OSError:
        wchan = ''
    if 'pipe_write' in wchan:
        return True
    if wchan not in ('', '0'):
        return False
    return idle >= IDLE_SECONDS


def ReadAll(fd):
    chunks = []
    while True:
        try:
            chunk = os.read(fd, 65536)
        except BlockingIOError:
            break
        if not chunk:
            break
        chunks.append(chunk)
    return b''.join(chunks)


def Sample(pid):
    status = ReadStatus(pid)
    return {
        'hwmKiB': status[0] if status else None,
        'rssKiB': status[1] if status else None,
        'cpuNs': ReadCpuNs(pid),
    }


def RunAndWatch(runner, script, outdir, hours, errPath):
    """Runs the runner once and samples it at each hourly state file.

    Returns a dict: samples[h] (mtimeNs, hwmKiB, rssKiB, cpuNs, each possibly None) for each
    hour seen, final (the same figures taken in the runner's last write, or None), exitCode,
    rusage, startNs, parentHwmKiB (this process's peak when it started the runner), stdout.
    """
    names = [os.path.join(outdir, f'h{h}.json') for h in range(1, hours + 1)]
    samples = {}
    final = None
    readFd, writeFd, filled = FilledPipe()
    parentHwm = ReadStatus('self')
    with open(errPath, 'w') as err:
        startNs = time.time_ns()  # the same clock as file modification times
        proc = subprocess.Popen([runner, script, outdir], stdout=writeFd, stderr=err)
    os.close(writeFd)
    pid = proc.pid

    def Scan(alive):
        # Files appear in hour order, so only the next one needs looking at.
        while len(samples) < hours:
            hour = len(samples) + 1
            try:
                mtimeNs = os.stat(names[hour - 1]).st_mtime_ns
            except FileNotFoundError:
                return
            sample = Sample(pid) if alive else {'hwmKiB': None, 'rssKiB': None, 'cpuNs': None}
            sample['mtimeNs'] = mtimeNs
            samples[hour] = sample

    held = True
    output = bytearray()
    lastCpu, idleSince = None, time.monotonic()
    while True:
        Scan(alive=True)
        if held:
            cpu = ReadCpuNs(pid)
            if cpu != lastCpu:
                lastCpu, idleSince = cpu, time.monotonic()
            if BlockedOnOutput(pid, time.monotonic() - idleSince):
                Scan(alive=True)  # a file written just before the final write
                final = Sample(pid)
                held = False
                os.set_blocking(readFd, False)
        if not held:
            output += ReadAll(readFd)
        # Reaping ourselves gives the rusage of the whole run.
        donePid, waitStatus, rusage = os.wait4(pid, os.WNOHANG)
        if donePid == pid:
            break
        time.sleep(POLL_SECONDS)
    Scan(alive=False)
    os.set_blocking(readFd, False)
    output += ReadAll(readFd)  # the runner is gone, so this ends at the end of the pipe
    os.close(readFd)
    exitCode = os.waitstatus_to_exitcode(waitStatus)
    proc.returncode = exitCode  # already reaped: keep Popen from waiting again
    return {
        'samples': samples,
        'final': final,
        'exitCode': exitCode,
        'rusage': rusage,
        'startNs': startNs,
        'parentHwmKiB': parentHwm[0] if parentHwm else None,
        'stdout': bytes(output[filled:]).decode(errors='replace'),
    }


def Mib(kib):
    return kib / 1024


def Main():
    parser = argparse.ArgumentParser(
        description='Soak run of plonk-replay over many virtual hours.')
    parser.add_argument('runner', metavar='PLONK_REPLAY', help='path of the plonk-replay program')
    parser.add_argument('--hours', type=int, default=10, help='virtual hours to play (default 10)')
    parser.add_argument('--workdir', help='folder for the script and outputs (kept); '
                        'default: a temporary folder removed afterwards')
    args = parser.parse_args()
    if args.hours < 1:
        parser.error('--hours must be at least 1')
    if not os.access(args.runner, os.X_OK):
        parser.error(f'{args.runner} is not an executable program')

    keepWorkdir = args.workdir is not None
    workdir = args.workdir or tempfile.mkdtemp(prefix='plonk-soak-')
    os.makedirs(workdir, exist_ok=True)
    outdir = os.path.join(workdir, 'out')
    # Stale hN.json files from an earlier run would be taken for this run's hours.
    shutil.rmtree(outdir, ignore_errors=True)
    try:
        return Soak(args.runner, args.hours, workdir, outdir)
    finally:
        if not keepWorkdir:
            shutil.rmtree(workdir, ignore_errors=True)


def Soak(runner, hours, workdir, outdir):
    lines, stop = BuildScript(hours)
    script = os.path.join(workdir, 'soak_script.txt')
    with open(script, 'w') as f:
        f.write('\n'.join(lines) + '\n')
    restarts = sum(1 for line in lines if line.endswith('key Backspace')) // 2
    print(f'script: {script} ({len(lines)} lines, {restarts} restarts, stop at {stop})')
    print(f'running: {runner} {script} {outdir}', flush=True)

    errPath = os.path.join(workdir, 'stderr.txt')
    run = RunAndWatch(runner, script, outdir, hours, errPath)
    with open(errPath) as f:
        stderrText = f.read()
    rusage, final = run['rusage'], run['final']
    rusagePeakKiB = rusage.ru_maxrss  # KiB on Linux
    rusageCpuNs = int((rusage.ru_utime + rusage.ru_stime) * 1e9)
    stdoutText = run['stdout'].strip()
    lastLine = stdoutText.splitlines()[-1] if stdoutText else ''

    # Per-hour rows. A figure that could not be read at its hour (the runner was gone) is
    # taken from the runner's last write, else from rusage, and marked with '*'.
    rows = []
    prevMtime, prevCpu = run['startNs'], 0
    for hour in range(1, hours + 1):
        s = run['samples'].get(hour)
        if s is None:
            break
        row = {'hour': hour, 'period': HourEnd(hour), 'estimated': False, 'rss': s['rssKiB']}
        row['wall'] = (s['mtimeNs'] - prevMtime) / 1e9
        prevMtime = s['mtimeNs']
        hwm, cpu = s['hwmKiB'], s['cpuNs']
        if hwm is None:
            hwm = final['hwmKiB'] if final and final['hwmKiB'] is not None else rusagePeakKiB
            row['estimated'] = True
        if cpu is None:
            cpu = final['cpuNs'] if final and final['cpuNs'] is not None else rusageCpuNs
            row['estimated'] = True
        row['cpu'] = (cpu - prevCpu) / 1e9
        prevCpu = cpu
        row['hwm'] = hwm
        try:
            with open(os.path.join(outdir, f'h{hour}.json')) as f:
                state = json.load(f)
            row['stage'], row['level'] = state['stage'], state['level']
        except (OSError, ValueError, KeyError):
            row['stage'] = row['level'] = None
        rows.append(row)

    PrintTable(rows)

    failures = []
    expected = f'stopped at {stop}'
    if lastLine != expected:
        why = ''
        if lastLine.startswith('ended'):
            why = ' (the game ended by itself: the champion or the exit screen was reached)'
        failures.append(f'last line is "{lastLine}", expected "{expected}"{why}')
    if run['exitCode'] != 0:
        detail = f': {stderrText.strip().splitlines()[-1]}' if stderrText.strip() else ''
        failures.append(f'exit code {run["exitCode"]}, expected 0{detail}')
    if len(rows) < hours:
        failures.append(f'only {len(rows)} of {hours} hourly states were written')
    for row in rows:
        if row['stage'] != 1:
            failures.append(f'stage is {row["stage"]} at hour {row["hour"]}, expected 1: '
                            'the restarts did not hold the game in the first stage')
            break

    memoryNote = ''
    if rows:
        first, last = rows[0]['hwm'], rows[-1]['hwm']
        allowed = max(first * MEMORY_TOLERANCE, MEMORY_TOLERANCE_KIB)
        memoryNote = f'peak RSS {Mib(last):.1f} MiB after hour {rows[-1]["hour"]} ' \
                     f'({Mib(first):.1f} MiB after hour 1)'
        if last - first > allowed:
            failures.append(f'memory grew: peak {Mib(last):.1f} MiB after hour {rows[-1]["hour"]} '
                            f'against {Mib(first):.1f} MiB after hour 1 '
                            f'(allowed {Mib(allowed):.1f} MiB more)')

    slowNote = ''
    group = min(3, len(rows) // 2)
    if group >= 1:
        useCpu = not any(r['estimated'] for r in rows)
        key, what = ('cpu', 'CPU') if useCpu else ('wall', 'wall')
        early = statistics.median(r[key] for r in rows[:group])
        late = statistics.median(r[key] for r in rows[-group:])
        ratio = late / early if early > 0 else float('inf')
        if group > 1:
            span = f'hours {rows[-group]["hour"]}-{rows[-1]["hour"]} vs 1-{group}'
        else:
            span = f'hour {rows[-1]["hour"]} vs 1'
        slowNote = f'{what} time per hour, {span}: {ratio:.2f}x'
        if ratio > SLOWDOWN_LIMIT:
            failures.append(f'slowdown: median {what} time of {span} is {ratio:.2f}x '
                            f'(allowed {SLOWDOWN_LIMIT}x)')

    # The whole run. rusage's peak is no lower than this script's own resident size when it
    # started the runner (an exec keeps the larger of the two programs' peaks), so the
    # runner's own peak is the VmHWM read while it was held in its last write.
    if final and final['hwmKiB'] is not None:
        cpu = f', CPU {final["cpuNs"] / 1e9:.2f} s' if final['cpuNs'] is not None else ''
        print(f'whole run: peak RSS {Mib(final["hwmKiB"]):.1f} MiB (VmHWM in its last write){cpu}')
    parent = run['parentHwmKiB']
    parentNote = f' (counts this script\'s {Mib(parent):.1f} MiB at the fork)' if parent else ''
    print(f'rusage (os.wait4): peak RSS {Mib(rusagePeakKiB):.1f} MiB{parentNote}, '
          f'CPU {rusageCpuNs / 1e9:.2f} s; exit code {run["exitCode"]}, last line "{lastLine}"')
    totalWall = sum(r['wall'] for r in rows)
    if totalWall > 0:
        print(f'Soak: {len(rows)} h of virtual play (autoplay, {restarts} restarts, assorted keys) '
              f'in one plonk-replay run: {totalWall:.1f} s wall, '
              f'{3600 * len(rows) / totalWall:,.0f}x real time; {memoryNote}; {slowNote}.')

    if failures:
        sys.stdout.flush()
        for failure in failures:
            print(f'FAILED: {failure}', file=sys.stderr)
        return 1
    print('all checks passed')
    return 0


def PrintTable(rows):
    print(f'{"hour":>4} {"period":>9} {"wall s":>7} {"x real":>8} {"CPU s":>6} '
          f'{"VmHWM MiB":>9} {"VmRSS MiB":>9} {"stage":>5} {"level":>5}')
    for r in rows:
        mark = '*' if r['estimated'] else ' '
        factor = f'{3600 / r["wall"]:,.0f}' if r['wall'] > 0 else '-'
        cpu = f'{r["cpu"]:.3f}' if r['cpu'] is not None else '-'
        rss = f'{Mib(r["rss"]):.1f}' if r['rss'] is not None else '-'
        print(f'{r["hour"]:>4} {r["period"]:>9} {r["wall"]:>7.3f} {factor:>8} {cpu:>5}{mark} '
              f'{Mib(r["hwm"]):>8.1f}{mark} {rss:>9} {r["stage"]!s:>5} {r["level"]!s:>5}')


if __name__ == '__main__':
    sys.exit(Main())
