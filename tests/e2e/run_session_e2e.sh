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
# shellcheck source=e2e_common.sh
source "$here/e2e_common.sh"
tools=(Xvfb xdotool xwd)
[[ $wm == --wm ]] && tools+=(openbox xmessage)
need_tools "xvfb xdotool x11-apps x11-utils openbox python3-pil" "${tools[@]}"
find_python

work=$(mktemp -d "${TMPDIR:-/tmp}/plonk-session.XXXXXX")
trap cleanup EXIT
start_xvfb "$work"

if [[ $wm == --wm ]]; then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  # openbox is up once it owns the screen's window-manager selection.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
fi

"$python" "$here/session_e2e.py" "$plonk" "$replay" "$work" $wm && status=0
exit $status
