#!/usr/bin/env bash
# plonk --play of a committed recording on a virtual X display of its own, checked against
# the runner:
#   run_watch_e2e.sh PLONK_EXE PLONK_REPLAY_EXE RECORDING
# Needs Xvfb, xdotool, xwd (x11-apps) and python3 with PIL.
set -euo pipefail

usage="usage: run_watch_e2e.sh PLONK_EXE PLONK_REPLAY_EXE RECORDING"
plonk=${1:?$usage}
replay=${2:?$usage}
recording=${3:?$usage}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_common.sh
source "$here/e2e_common.sh"
start_window_test watch

"$python" "$here/watch_e2e.py" "$plonk" "$replay" "$recording" "$work" && status=0
exit $status
