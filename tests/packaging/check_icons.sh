#!/usr/bin/env bash
# The committed icons are what tools/make_icon.py makes of the game's own warp icon now.
#   check_icons.sh PYTHON MAKE_ICON PLONK_REPLAY ICON_DIR
set -uo pipefail
python=$1 make_icon=$2 replay=$3 icons=$4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$python" "$make_icon" "$replay" "$out" >/dev/null || exit 1
diff -r "$icons" "$out" || { echo "icons: rerun tools/make_icon.py and commit data/icons"; exit 1; }
