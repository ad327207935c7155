#!/usr/bin/env bash
# A recorded session ended from outside the window, on a virtual X display of its own:
#   run_ends_e2e.sh PLONK_EXE PLONK_REPLAY_EXE
# - the X server killed under it: plonk's own line comes first on standard error, exit 1, and
#   the recording ends with "P stop" and replays to that period;
# - SIGHUP (a closed terminal): as SIGTERM, exit 0, "P stop", the file replays;
# - both again in a watched recording taken over (T) with --record: the new recording begins
#   with the watched clock line and ends with "P stop" as a plain game's does.
set -euo pipefail

plonk=${1:?usage: run_ends_e2e.sh PLONK_EXE PLONK_REPLAY_EXE}
replay=${2:?usage: run_ends_e2e.sh PLONK_EXE PLONK_REPLAY_EXE}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_common.sh
source "$here/e2e_common.sh"
need_tools "xvfb xdotool" Xvfb xdotool

# The sanitizer build's leak check would report the desktop libraries' (D-Bus, the X client)
# leaks, not the game's (the unit tests check those); memory errors are still caught.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

work=$(mktemp -d "${TMPDIR:-/tmp}/plonk-ends.XXXXXX")
trap cleanup EXIT

fail() {
  echo "e2e ends: $*" >&2
  exit 1
}

# Polls until the command succeeds, for at most seconds.
wait_for() {
  local seconds=$1
  shift
  local i
  for ((i = 0; i < seconds * 20; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# Starts plonk recording into $work/$1.txt; sets plonk_pid once its window is up and the game
# has begun (the recording's clock line is in the file), and has a key pressed in it.
start_plonk() {
  local name=$1
  SDL_AUDIODRIVER=dummy "$plonk" --record "$work/$name.txt" --no-pause \
    >"$work/$name.out" 2>"$work/$name.err" &
  plonk_pid=$!
  pids+=("$plonk_pid")
  wait_for 20 grep -q '^clock ' "$work/$name.txt" 2>/dev/null ||
    fail "$name: the game did not start: $(cat "$work/$name.err")"
  local window
  wait_for 20 xdotool search --pid "$plonk_pid" >/dev/null 2>&1 || fail "$name: no window"
  window=$(xdotool search --pid "$plonk_pid" | head -n 1)
  sleep 1
  xdotool key --window "$window" space
  sleep 1.5
}

# Starts plonk watching the committed recording, recording into $work/$1.txt; once its window
# is up, takes the game over (T) and presses a key in the live game; sets plonk_pid.
start_taken_over() {
  local name=$1 window
  SDL_AUDIODRIVER=dummy "$plonk" --play "$here/../scripts/watch_recording.txt" \
    --record "$work/$name.txt" --no-pause >"$work/$name.out" 2>"$work/$name.err" &
  plonk_pid=$!
  pids+=("$plonk_pid")
  # The window the watch's loop runs in shows the position in its title; T is pressed in it
  # until the take-over begins the recording (SDL may make the window afresh as it starts).
  wait_for 30 xdotool search --pid "$plonk_pid" --name '^replay ' >/dev/null 2>&1 ||
    fail "$name: no watching window: $(cat "$work/$name.err")"
  sleep 1
  take_over() {
    window=$(xdotool search --pid "$plonk_pid" --name '^replay ' | tail -n 1) || true
    [[ -n $window ]] && xdotool key --window "$window" t 2>/dev/null
    sleep 0.3
    grep -q '^clock 12:00:00.00$' "$work/$name.txt" 2>/dev/null
  }
  wait_for 20 take_over ||
    fail "$name: the take-over did not begin the recording: $(cat "$work/$name.err")"
  window=$(xdotool search --pid "$plonk_pid" | tail -n 1)
  sleep 0.5
  xdotool key --window "$window" Left
  sleep 1.5
}

# The display's loss is told once, on the first line.
expect_lost_told() {
  local name=$1 first
  first=$(head -n 1 "$work/$name.err")
  [[ $first == "plonk: lost the display $DISPLAY" ]] ||
    fail "$name: standard error begins '$first', not plonk's own line"
  [[ $(grep -c 'lost the display' "$work/$name.err") -eq 1 ]] ||
    fail "$name: the loss was told more than once: $(cat "$work/$name.err")"
}

# Waits for plonk to end and checks its status.
expect_exit() {
  local name=$1 want=$2 code=0
  wait_for 20 bash -c "! kill -0 $plonk_pid 2>/dev/null" || fail "$name: plonk did not end"
  wait "$plonk_pid" || code=$?
  [[ $code -eq $want ]] || fail "$name: exit $code, not $want: $(cat "$work/$name.err")"
}

# The recording ends with "P stop", and the runner replays it, exit 0, to "stopped at P".
expect_replays() {
  local name=$1 last p code=0
  last=$(tail -n 1 "$work/$name.txt")
  [[ $last =~ ^([0-9]+)\ stop$ ]] || fail "$name: the recording ends with '$last'"
  p=${BASH_REMATCH[1]}
  [[ $p -gt 0 ]] || fail "$name: stopped at period 0"
  "$replay" "$work/$name.txt" "$work/$name.replay" >"$work/$name.replay.out" 2>&1 || code=$?
  [[ $code -eq 0 ]] || fail "$name: the replay exits $code: $(cat "$work/$name.replay.out")"
  [[ $(tail -n 1 "$work/$name.replay.out") == "stopped at $p" ]] ||
    fail "$name: the replay ends '$(tail -n 1 "$work/$name.replay.out")', not at $p"
}

# The display goes away: Xvfb is killed outright.
start_xvfb "$work"
xvfb_pid=${pids[-1]}
start_plonk lost
kill -KILL "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
expect_exit lost 1
expect_lost_told lost
expect_replays lost

# A hang-up, on a fresh display.
start_xvfb "$work"
start_plonk hangup
kill -HUP "$plonk_pid"
expect_exit hangup 0
[[ ! -s $work/hangup.err ]] || fail "hangup: said $(cat "$work/hangup.err")"
expect_replays hangup

# The same after a take-over, each on a fresh display (the display file emptied first, so that
# the number read is the new server's).
rm -f "$work/display"
start_xvfb "$work"
xvfb_pid=${pids[-1]}
start_taken_over taken-lost
kill -KILL "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
expect_exit taken-lost 1
expect_lost_told taken-lost
grep -q ' key Left$' "$work/taken-lost.txt" || fail "taken-lost: the live key is not recorded"
expect_replays taken-lost

rm -f "$work/display"
start_xvfb "$work"
start_taken_over taken-hangup
kill -HUP "$plonk_pid"
expect_exit taken-hangup 0
[[ ! -s $work/taken-hangup.err ]] || fail "taken-hangup: said $(cat "$work/taken-hangup.err")"
expect_replays taken-hangup

status=0
echo "e2e ends: display lost and hang-up recorded and replayed, in a game and after a take-over"
