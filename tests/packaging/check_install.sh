#!/usr/bin/env bash
# `cmake --install` of this build into a scratch prefix puts every file where the desktop and
# man look for it, and the installed tree passes AppStream's own check (where installed).
#   check_install.sh BUILD_DIR APP_ID
set -uo pipefail
build=$1 id=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || exit 1

# The binaries' folder is the build's (bin/, or games/ for the Debian package).
bindir=$(sed -n 's/^CMAKE_INSTALL_BINDIR:[A-Z]*=//p' "$build/CMakeCache.txt")
status=0
for path in "$bindir/plonk" "$bindir/plonk-replay" share/man/man6/plonk.6.gz \
  share/man/man6/plonk-replay.6.gz "share/applications/$id.desktop" \
  "share/metainfo/$id.metainfo.xml" share/doc/plonk/copyright share/doc/plonk/changelog.gz \
  share/doc/plonk/replay.md.gz \
  share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/"$id.png"; do
  [[ -f "$prefix/$path" ]] || { echo "install: no $path"; status=1; }
done
# The man pages are gzip files that still read as the pages.
for page in plonk plonk-replay; do
  gzip -dc "$prefix/share/man/man6/$page.6.gz" 2>/dev/null | grep -q '^\.TH ' ||
    { echo "install: $page.6.gz is not a compressed man page"; status=1; }
done
# make install and make uninstall (tools/install.sh): the same files, and afterwards none of
# them, while a file of someone else's in the same folders stays.
again=$(mktemp -d)
trap 'rm -rf "$prefix" "$again"' EXIT
mkdir -p "$again/share/applications" "$again/share/doc/plonk"
echo other >"$again/share/applications/other.desktop"
root=$(cd "$(dirname "$0")/../.." && pwd)
if bash "$root/tools/install.sh" install "$build" "$again" >/dev/null; then
  (cd "$prefix" && find . -type f ! -name report | sort) >"$again.expected"
  (cd "$again" && find . -type f ! -name other.desktop | sort) >"$again.installed"
  diff -u "$again.expected" "$again.installed" || { echo "make install: other files"; status=1; }
  rm -f "$again.expected" "$again.installed"
  bash "$root/tools/install.sh" uninstall "$build" "$again" >/dev/null || status=1
  left=$(cd "$again" && find . -type f)
  [[ $left == ./share/applications/other.desktop ]] ||
    { echo "make uninstall left: $left"; status=1; }
  [[ -d $again/share/doc/plonk ]] && { echo "make uninstall left share/doc/plonk"; status=1; }
else
  echo "make install failed"
  status=1
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate-tree --no-net --strict "$prefix" >"$prefix/report" 2>&1 ||
    { cat "$prefix/report"; status=1; }
fi
exit $status
