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

# shellcheck source=xvfb_display.sh
source "$here/xvfb_display.sh"
start_xvfb "$work"

python3 "$here/e2e_driver.py" "$plonk" "$replay" "$work" && status=0
exit $status
