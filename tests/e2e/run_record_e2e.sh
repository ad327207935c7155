#!/usr/bin/env bash
# Recordings into a FIFO, into /dev/stdout and onto a disk that fills, on a virtual X display of
# their own, replayed by the runner:
#   run_record_e2e.sh PLONK_EXE PLONK_REPLAY_EXE
# Needs Xvfb, xdotool, xwd (x11-apps) and python3 with PIL; the full disk is a 64 KB tmpfs,
# mounted when the test may (as root), skipped with a message when not.
set -euo pipefail

plonk=${1:?usage: run_record_e2e.sh PLONK_EXE PLONK_REPLAY_EXE}
replay=${2:?usage: run_record_e2e.sh PLONK_EXE PLONK_REPLAY_EXE}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=e2e_common.sh
source "$here/e2e_common.sh"
start_window_test record
small=$work/small
mounted=
unmount_and_cleanup() {
  [[ -n $mounted ]] && umount "$small" 2>/dev/null
  cleanup
}
trap unmount_and_cleanup EXIT

mkdir "$small"
if mount -t tmpfs -o size=64k plonk-record-test "$small" 2>"$work/mount.log"; then
  mounted=yes
else
  echo "e2e: cannot mount a 64 KB tmpfs ($(head -n 1 "$work/mount.log")): the full disk is skipped"
fi

"$python" "$here/record_e2e.py" "$plonk" "$replay" "$work" "${mounted:+$small}" && status=0
exit $status
