#!/usr/bin/env bash
# The real game in its window, on a virtual X display of its own:
#   run_e2e.sh PLONK_EXE PLONK_REPLAY_EXE
# Needs Xvfb, xdotool, xwd (x11-apps) and python3 with PIL. The sound goes through SDL's disk
# driver.
set -euo pipefail

plonk=${1:?usage: run_e2e.sh PLONK_EXE PLONK_REPLAY_EXE}
replay=${2:?usage: run_e2e.sh PLONK_EXE PLONK_REPLAY_EXE}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_common.sh
source "$here/e2e_common.sh"
start_window_test e2e

"$python" "$here/e2e_driver.py" "$plonk" "$replay" "$work" && status=0
exit $status
