#!/usr/bin/env bash
# CI: builds the Debian package (make package), shows lintian's opinion of it where lintian is
# installed (for information only), installs it on this machine with apt-get, runs what it
# installed as a user would, and removes it again, also when a check fails.
#   ci_package.sh        needs root or password-less sudo; exits 1 naming each failed check.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $(id -u) -eq 0 ]]; then
  sudo=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  echo "ci_package: installing the package needs root or password-less sudo" >&2
  exit 1
fi

make package
deb=$(ls -t build/package/plonk_*.deb | head -n 1)
version=$(dpkg-deb -f "$deb" Version)
app_id=$(sed -n 's/^set(PLONK_APP_ID \(.*\))$/\1/p' CMakeLists.txt)
echo "ci_package: $deb (version $version, application id $app_id)"
echo "ci_package: depends on $(dpkg-deb -f "$deb" Depends)"

if command -v lintian >/dev/null; then
  lintian --info "$deb" || echo "ci_package: lintian has remarks (for information only)"
fi

work=$(mktemp -d)
installed=0
finish() {
  if [[ $installed -eq 1 ]]; then
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -qq plonk >/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT

DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "./$deb"
installed=1

failures=()
check() {
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures+=("$what")
  fi
}
# Runs a command with a time limit, keeping its status, standard output and standard error.
run() {
  local status=0
  timeout 20 "$@" >"$work/out" 2>"$work/err" || status=$?
  echo "$status" >"$work/status"
  echo "  \$ $* -> exit $status"
  sed 's/^/  out: /' "$work/out"
  sed 's/^/  err: /' "$work/err" | head -n 5
}
status_is() { [[ $(cat "$work/status") == "$1" ]]; }

# Where Debian keeps games, their manuals and the desktop's files.
in_place() {
  local missing=0 size
  for path in /usr/games/plonk /usr/games/plonk-replay; do
    [[ -x $path ]] || { echo "  missing: $path"; missing=1; }
  done
  for path in /usr/share/man/man6/plonk.6.gz /usr/share/man/man6/plonk-replay.6.gz \
    "/usr/share/applications/$app_id.desktop" "/usr/share/metainfo/$app_id.metainfo.xml" \
    /usr/share/doc/plonk/copyright /usr/share/doc/plonk/replay.md.gz; do
    [[ -f $path ]] || { echo "  missing: $path"; missing=1; }
  done
  for size in 16 32 48 64 128 256; do
    path="/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"
    [[ -f $path ]] || { echo "  missing: $path"; missing=1; }
  done
  [[ $missing -eq 0 ]]
}
check "files installed in the games layout" in_place
command -v man >/dev/null && check "man finds plonk(6)" bash -c 'man -w 6 plonk | grep -q "^/usr/share/man/man6/plonk.6.gz$"'
if command -v desktop-file-validate >/dev/null; then
  check "installed desktop entry is valid" \
    desktop-file-validate "/usr/share/applications/$app_id.desktop"
fi
if command -v appstreamcli >/dev/null; then
  check "installed metainfo is valid" \
    appstreamcli validate --no-net --strict "/usr/share/metainfo/$app_id.metainfo.xml"
fi

# --version needs no display: run without one, so that a game that ignores it ends at once.
run env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER /usr/games/plonk --version
check "plonk --version prints \"plonk $version\"" \
  bash -c "[[ \$(cat '$work/status') == 0 && \$(cat '$work/out') == 'plonk $version' ]]"

run /usr/games/plonk-replay --version
check "plonk-replay --version prints \"plonk-replay $version\"" \
  bash -c "[[ \$(cat '$work/status') == 0 && \$(cat '$work/out') == 'plonk-replay $version' ]]"

run /usr/games/plonk-replay tests/scripts/replay_title.txt "$work/replay"
replayed() {
  status_is 0 && [[ $(tail -n 1 "$work/out") == "stopped at 2500" ]] &&
    [[ $(head -c 8 "$work/replay/title.png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]]
}
check "plonk-replay runs a committed script and writes its PNG" replayed

# No display: the game's own message first, exit status 1.
run env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= /usr/games/plonk
no_display() { status_is 1 && [[ $(head -n 1 "$work/err") == plonk:* ]]; }
check "plonk with no display exits 1, its first line on stderr from plonk" no_display

DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove -y -qq plonk >/dev/null
installed=0
check "apt-get remove takes the game away" bash -c '[[ ! -e /usr/games/plonk ]]'

if [[ ${#failures[@]} -gt 0 ]]; then
  echo "ci_package: ${#failures[@]} check(s) failed:" >&2
  printf '  %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "ci_package: the package builds, installs, runs and goes away"
