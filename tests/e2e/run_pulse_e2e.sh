#!/usr/bin/env bash
# The sound server killed and started again under the real window, on a virtual X display and
# a PulseAudio daemon of the test's own:
#   run_pulse_e2e.sh PLONK_EXE
# Needs Xvfb, xdotool, python3 with PIL, pulseaudio and pactl; without the last two it is
# skipped (exit 77), saying so.
set -euo pipefail

plonk=${1:?usage: run_pulse_e2e.sh PLONK_EXE}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_common.sh
source "$here/e2e_common.sh"
for tool in pulseaudio pactl; do
  if ! command -v "$tool" >/dev/null; then
    echo "e2e: skipped: $tool is missing (packages: pulseaudio pulseaudio-utils)" >&2
    exit 77
  fi
done
start_window_test pulse

"$python" "$here/pulse_e2e.py" "$plonk" "$work" && status=0
exit $status
