#!/usr/bin/env bash
# The application id and the version, set once in the top CMakeLists.txt, are the ones every
# committed file for the desktop and packagers uses.
#   check_identity.sh ROOT VERSION APP_ID
set -uo pipefail
root=$1 version=$2 id=$3
data=$root/data
status=0
expect() {  # expect WHAT FILE PATTERN: FILE has a line matching the extended regex PATTERN
  if ! grep -Eq -- "$3" "$2" 2>/dev/null; then
    echo "identity: $1: no line matching /$3/ in ${2#"$root/"}"
    status=1
  fi
}
first() {  # first WHAT FILE PATTERN EXPECTED: the first match of PATTERN in FILE is EXPECTED
  local got
  got=$(grep -Eo -m 1 -- "$3" "$2" 2>/dev/null)
  if [[ "$got" != "$4" ]]; then
    echo "identity: $1: ${2#"$root/"} has '${got:-nothing}', not '$4'"
    status=1
  fi
}
quoted=${id//./\\.}

expect "metainfo id" "$data/$id.metainfo.xml" "<id>$quoted</id>"
expect "metainfo launchable" "$data/$id.metainfo.xml" \
  "<launchable type=\"desktop-id\">$quoted\\.desktop</launchable>"
first "newest release" "$data/$id.metainfo.xml" '<release version="[^"]*"' \
  "<release version=\"$version\""
expect "desktop icon" "$data/$id.desktop" "^Icon=$quoted\$"
expect "desktop window class" "$data/$id.desktop" "^StartupWMClass=$quoted\$"
expect "icon maker" "$root/tools/make_icon.py" "^APP_ID = '$quoted'"
for page in plonk plonk-replay; do
  expect "man page $page" "$root/man/$page.6" "^\\.TH .* \"plonk $version\" "
done
first "changelog" "$data/changelog" '^plonk \([^)]*\)' "plonk ($version)"

# Each icon is a PNG of its own size (the width and height of its IHDR).
for size in 16 32 48 64 128 256; do
  icon=$data/icons/$size/$id.png
  want=$(printf '89504e470d0a1a0a0000000d49484452%08x%08x' "$size" "$size")
  got=$(head -c 24 "$icon" 2>/dev/null | od -An -tx1 | tr -d ' \n')
  if [[ "$got" != "$want" ]]; then
    echo "identity: ${icon#"$root/"} is not a ${size}x$size PNG"
    status=1
  fi
done
exit $status
