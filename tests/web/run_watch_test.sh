#!/usr/bin/env bash
# The browser test of watching recordings: builds the page (make web), installs puppeteer-core
# (install.sh) and drives the page in Chromium.
#   run_watch_test.sh PLONK_REPLAY CHROMIUM [--figures 1]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
[[ $# -ge 2 ]] || { echo "usage: run_watch_test.sh PLONK_REPLAY CHROMIUM [--figures 1]" >&2; exit 2; }
replay=$1 chromium=$2
shift 2
make -C "$root" --no-print-directory web
bash "$here/install.sh"
exec node "$here/watch_test.js" --site "$root/build/web" --root "$root" --replay "$replay" --chromium "$chromium" "$@"
