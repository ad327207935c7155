#!/usr/bin/env bash
# make install / make uninstall: the play build's files under PREFIX, and exactly those removed.
#   tools/install.sh install|uninstall BUILD_DIR PREFIX
# The list of files is what cmake --install puts under PREFIX, taken from an install into a
# folder of its own (DESTDIR), so uninstalling needs no record left behind and removes nothing
# else: a folder is removed only when it is the game's own and empty.
set -euo pipefail
usage="usage: tools/install.sh install|uninstall BUILD_DIR PREFIX"
[[ $# -eq 3 ]] || { echo "$usage" >&2; exit 2; }
task=$1 build=$2 prefix=$3
case $task in install | uninstall) ;; *) echo "install: unknown task: $task ($usage)" >&2; exit 2 ;; esac
[[ $prefix == /* ]] || { echo "install: PREFIX must be an absolute folder, not \"$prefix\"" >&2; exit 2; }
prefix=${prefix%/}
[[ -f $build/cmake_install.cmake ]] || { echo "install: no build in $build (make play-build)" >&2; exit 2; }

if [[ $task == install ]]; then
  cmake --install "$build" --prefix "$prefix"
  case ":$PATH:" in
    *":$prefix/bin:"*) echo "install: plonk is in $prefix/bin, on your PATH" ;;
    *) echo "install: plonk is in $prefix/bin, which is not on your PATH yet:" \
            "log in again (Debian's ~/.profile adds ~/.local/bin once it exists) or run" \
            "export PATH=\"$prefix/bin:\$PATH\"" ;;
  esac
  exit 0
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --prefix "$prefix" >/dev/null
removed=0
while IFS= read -r -d '' file; do
  path=${file#"$stage"}
  if [[ -e $path || -L $path ]]; then
    rm -f -- "$path"
    removed=$((removed + 1))
  fi
done < <(find "$stage" -type f -print0 -o -type l -print0)
# The game's own folder, when nothing else is left in it.
if [[ -d $prefix/share/doc/plonk ]]; then
  rmdir --ignore-fail-on-non-empty "$prefix/share/doc/plonk"
fi
echo "uninstall: removed $removed files from $prefix"
