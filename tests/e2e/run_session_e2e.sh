#!/usr/bin/env bash
# Sessions of the real game on a virtual X display of its own, checked against the runner:
#   run_session_e2e.sh PLONK_EXE PLONK_REPLAY_EXE [--wm]
# --wm runs the checks that need a window manager under openbox. Needs Xvfb, xdotool, xwd
# (x11-apps), python3 with PIL, and for --wm openbox and xmessage (x11-utils).
set -euo pipefail

plonk=${1:?usage: run_session_e2e.sh PLONK_EXE PLONK_REPLAY_EXE [--wm]}
replay=${2:?usage: run_session_e2e.sh PLONK_EXE PLONK_REPLAY_EXE [--wm]}
wm=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
tools=(Xvfb xdotool xwd python3)
[[ $wm == --wm ]] && tools+=(openbox xmessage)
for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "e2e: $tool is missing (packages: xvfb xdotool x11-apps x11-utils openbox python3-pil)" >&2
    exit 1
  fi
done

# The first Python that has PIL (Debian's python3-pil is for Debian's own interpreter).
python=
for candidate in python3 /usr/bin/python3; do
  if command -v "$candidate" >/dev/null && "$candidate" -c 'import PIL' 2>/dev/null; then
    python=$candidate
    break
  fi
done
if [[ -z $python ]]; then
  echo "e2e: no python3 with PIL (package python3-pil)" >&2
  exit 1
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/plonk-session.XXXXXX")
xvfb_pid=
wm_pid=
status=1
cleanup() {
  for pid in $wm_pid $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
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

if [[ $wm == --wm ]]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  wm_pid=$!
  # openbox is up once it owns the screen's window-manager selection.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi

"$python" "$here/session_e2e.py" "$plonk" "$replay" "$work" $wm && status=0
exit $status
