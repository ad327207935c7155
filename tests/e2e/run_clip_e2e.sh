#!/usr/bin/env bash
# F8 in the real window, on a virtual X display of its own:
#   run_clip_e2e.sh PLONK_EXE PLONK_REPLAY_EXE
# With "[clips] seconds = 2", F8 after a few seconds of play: the title says "saving clip ..."
# and then the file's name, the file is in the videos folder (here the home folder) and holds
# 2 s of the game at 60 frames a second with its sound, the game goes on, and its recording
# replays.
set -euo pipefail

plonk=${1:?usage: run_clip_e2e.sh PLONK_EXE PLONK_REPLAY_EXE}
replay=${2:?usage: run_clip_e2e.sh PLONK_EXE PLONK_REPLAY_EXE}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_common.sh
source "$here/e2e_common.sh"
need_tools "xvfb xdotool ffmpeg" Xvfb xdotool ffprobe
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

work=$(mktemp -d "${TMPDIR:-/tmp}/plonk-clip.XXXXXX")
trap cleanup EXIT
fail() {
  echo "e2e clip: $*" >&2
  exit 1
}
wait_for() {
  local seconds=$1 i
  shift
  for ((i = 0; i < seconds * 20; i++)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

start_xvfb "$work"
export HOME=$work/home
mkdir -p "$HOME" "$XDG_CONFIG_HOME/plonk"
printf '[clips]\nseconds = 2\n' >"$XDG_CONFIG_HOME/plonk/plonk.conf"
SDL_AUDIODRIVER=dummy "$plonk" --record "$work/game.txt" --no-pause >"$work/out" 2>"$work/err" &
plonk_pid=$!
pids+=("$plonk_pid")
wait_for 20 grep -q '^clock ' "$work/game.txt" 2>/dev/null || fail "no game: $(cat "$work/err")"
wait_for 20 xdotool search --pid "$plonk_pid" >/dev/null 2>&1 || fail "no window"
window=$(xdotool search --pid "$plonk_pid" | head -n 1)
xdotool key --window "$window" space
sleep 4
xdotool key --window "$window" F8
title() { xdotool getwindowname "$window"; }
wait_for 5 bash -c "[[ \$(xdotool getwindowname $window) == *'(saving clip ...)' ]]" ||
  fail "the title says '$(title)', not that a clip is being saved"
wait_for 60 bash -c "[[ \$(xdotool getwindowname $window) == *'(saved plonk-'*'.mp4)' ]]" ||
  fail "the title says '$(title)', not the clip's name: $(cat "$work/err")"
name=$(title | sed -E 's/.*\(saved (plonk-[0-9]{8}-[0-9]{6}\.mp4)\)$/\1/')
clip=$HOME/$name
[[ -f $clip ]] || fail "no $clip"
grep -qF "plonk: clip saved to $clip" "$work/out" || fail "standard output: $(cat "$work/out")"

streams=$(ffprobe -v error -count_frames -show_entries stream=codec_name,width,height,nb_read_frames \
  -of csv=p=0 "$clip")
# 2 s of periods (1165) hold 121 frames of 60 a second.
[[ $streams == $'h264,1600,1200,121\naac,'* ]] || fail "the clip's streams: $streams"

# The game went on: it is still running and its recording replays.
kill -0 "$plonk_pid" || fail "plonk ended"
kill -TERM "$plonk_pid"
wait "$plonk_pid" || fail "plonk exits $?"
"$replay" "$work/game.txt" "$work/replay" >"$work/replay.out" 2>&1 || fail "the replay failed"

status=0
echo "e2e clip: F8 saved $name, 121 frames, and the game played on"
