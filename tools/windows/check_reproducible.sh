#!/usr/bin/env bash
# The zip is the same, byte for byte, when the programs are built again from the same commit in
# another folder (so other absolute paths go into the compiler) and packed from a staging of
# their own. The libraries of tools/windows/deps.sh are built once and used by both: they are
# the same inputs either way (archives made deterministic, their paths mapped as well).
#   tools/windows/check_reproducible.sh [BUILD_DIR]   default build/windows, after make windows
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "${1:-$root/build/windows}")
again=$out/again
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/build/CMakeCache.txt")
first=$out/plonk-$version-windows-x64.zip
[[ -f $out/build/app/plonk.exe ]] || { echo "windows reproducible: no $out/build (make windows)" >&2; exit 1; }
begun=$(date +%s)
# The first build brought up to date and packed again, so that both zips are of this commit
# (whose time stamps the files).
cmake --build "$out/build" --target plonk plonk-replay >/dev/null
bash "$root/tools/windows/package.sh" "$out" >/dev/null
rm -rf "$again"
cmake --preset windows -B "$again/other folder/build" -DPLONK_WINDOWS_DEPS="$out/deps" >/dev/null
cmake --build "$again/other folder/build" --target plonk plonk-replay >/dev/null
PLONK_WINDOWS_LIBS=$out bash "$root/tools/windows/package.sh" "$again/other folder" \
  "$again/second.zip" >/dev/null
if ! cmp "$first" "$again/second.zip"; then
  echo "windows reproducible: a second build gives another zip:" >&2
  (cd "$again" && mkdir -p a b && unzip -q -o "$first" -d a && unzip -q -o second.zip -d b &&
     diff -rq a b) >&2 || true
  exit 1
fi
echo "windows reproducible: a second build in another folder gives the same zip," \
  "$(sha256sum "$first" | cut -c1-16) ($(($(date +%s) - begun)) s)"
rm -rf "$again"
