#!/usr/bin/env bash
# The Windows build under Wine: the os layer's tests, then the programs against the Linux
# build, on a virtual X display and in a Wine prefix of their own, made afresh in the build
# folder:
#   run_wine_tests.sh LINUX_APP_DIR WINDOWS_BUILD_DIR     (its app/*.exe and tests/*.exe)
# Needs wine (wine64), Xvfb, xdotool, xwd and python3 with PIL.
set -euo pipefail
usage="usage: run_wine_tests.sh LINUX_APP_DIR WINDOWS_BUILD_DIR"
linux=$(realpath "${1:?$usage}")
build=$(realpath "${2:?$usage}")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/e2e_common.sh
source "$here/../e2e/e2e_common.sh"
need_tools "wine wine64 xvfb xdotool x11-apps python3-pil" wine wineboot wineserver Xvfb xdotool xwd
find_python

mkdir -p "$build/wine-tests"
work=$(mktemp -d "$build/wine-tests/run.XXXXXX")
# A home of the test's own: Wine links the prefix's Pictures and other folders to the home's.
mkdir -p "$work/home"
export HOME=$work/home WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine turns Unix file names into Windows ones by the locale's character set: UTF-8 here, as
# the test's UTF-8 file names need, whatever locale the caller has.
export LC_ALL=C.UTF-8
stop_wine() {
  wineserver -k 2>/dev/null || true
  cleanup
}
trap stop_wine EXIT
start_xvfb "$work"

begun=$(date +%s)
# A fresh prefix; wineboot returns once it is made (bounded, as every wait here).
if ! timeout 180 wineboot -i >"$work/wineboot.log" 2>&1; then
  echo "wine: the prefix was not made within 180 s:" >&2
  cat "$work/wineboot.log" >&2
  exit 1
fi
timeout 60 wineserver -w || true
# One server for every program that follows: a server that is just ending (it lingers a few
# seconds after its last program) could otherwise turn away one of several programs started
# side by side.
wineserver -p
echo "wine: prefix ready in $(($(date +%s) - begun)) s"

if ! timeout 120 wine "$build/tests/plonk_os_tests.exe" >"$work/os_tests.log" 2>&1; then
  cat "$work/os_tests.log"
  echo "wine: FAILED: the os layer's tests" >&2
  exit 1
fi
echo "wine: the os layer's tests: $(grep -c '^\[       OK \]' "$work/os_tests.log") passed"

"$python" "$here/wine_e2e.py" "$linux" "$build/app" "$build/tests" "$work" && status=0
echo "wine: $(($(date +%s) - begun)) s in all"
exit $status
