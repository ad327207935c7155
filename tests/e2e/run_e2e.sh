#!/usr/bin/env bash
# The real game in its window, on a virtual X display of its own:
#   run_e2e.sh PLONK_EXE PLONK_REPLAY_EXE
# Needs Xvfb, xdotool, xwd (x11-apps) and python3. The sound goes through SDL's disk driver.
set -euo pipefail

plonk=${1:?usage: run_e2e.sh PLONK_EXE PLONK_REPLAY_EXE}
replay=${2:?usage: run_e2e.sh PLONK_EXE PLONK_REPLAY_EXE}
here=$(cd "$(dirname "$0")" && pwd)
for tool in Xvfb xdotool xwd python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "e2e: $tool is missing (packages: xvfb xdotool x11-apps python3)" >&2
    exit 1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/plonk-e2e.XXXXXX")
xvfb_pid=
status=1
cleanup() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  if [[ $status -eq 0 ]]; then
    rm -rf "$work"
  else
    echo "e2e: files kept in $work" >&2
  fi
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "e2e: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [[ ! -s $work/display ]]; then
  echo "e2e: Xvfb gave no display number" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"

python3 "$here/e2e_driver.py" "$plonk" "$replay" "$work" && status=0
exit $status
