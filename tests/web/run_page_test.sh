#!/usr/bin/env bash
# A browser test of the page: builds the page (make web), installs puppeteer-core into tests/web
# (install.sh, npm from the committed lock file) and runs the test in node, which drives the page
# in Chromium. The test gets --site (the built page) and --root (the source tree) besides OPTIONS.
#   run_page_test.sh TEST.js [--replay PLONK_REPLAY] --chromium CHROMIUM [--figures N]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
[[ $# -ge 1 && -f "$here/$1" ]] || { echo "usage: run_page_test.sh TEST.js [OPTIONS]" >&2; exit 2; }
test=$1
shift
make -C "$root" --no-print-directory web
bash "$here/install.sh"
exec node "$here/$test" --site "$root/build/web" --root "$root" "$@"
