#!/usr/bin/env bash
# The settings panel's browser test: builds the page (make web), installs puppeteer-core (as the
# page's own test does) and drives the page in Chromium.
#   run_settings_test.sh CHROMIUM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
[[ $# -eq 1 ]] || { echo "usage: run_settings_test.sh CHROMIUM" >&2; exit 2; }
make -C "$root" --no-print-directory web
bash "$here/install.sh"
exec node "$here/settings_test.js" --site "$root/build/web" --chromium "$1"
