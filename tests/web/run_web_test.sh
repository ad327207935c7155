#!/usr/bin/env bash
# The browser test: builds the page (make web), installs puppeteer-core into tests/web (npm, from
# the committed lock file) and drives the page in Chromium.
#   run_web_test.sh PLONK_REPLAY CHROMIUM [--figures SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
[[ $# -ge 2 ]] || { echo "usage: run_web_test.sh PLONK_REPLAY CHROMIUM [--figures SECONDS]" >&2; exit 2; }
replay=$1 chromium=$2
shift 2
make -C "$root" --no-print-directory web
bash "$here/install.sh"
exec node "$here/web_test.js" --site "$root/build/web" --replay "$replay" --chromium "$chromium" "$@"
