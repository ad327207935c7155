#!/usr/bin/env bash
# Packs the Windows build into build/windows/plonk-VERSION-windows-x64.zip: one folder holding
# plonk.exe, plonk-replay.exe (they need no DLL of their own), the README, LICENSE and NOTICE,
# the man pages as text, and in licenses/ the copyright files of what is linked into the
# programs (the libraries' Debian sources, MinGW-w64's and GCC's runtimes). The files carry the last commit's time, so the same sources give
# the same zip.
#   tools/windows/package.sh [BUILD_DIR]     default build/windows (the programs in BUILD_DIR/build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "${1:-$root/build/windows}")
programs=$out/build/app
triple=x86_64-w64-mingw32
for exe in plonk.exe plonk-replay.exe; do
  [[ -f $programs/$exe ]] || { echo "windows package: no $programs/$exe (make windows)" >&2; exit 1; }
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/build/CMakeCache.txt")
[[ -n $version ]] || { echo "windows package: no version in $out/build/CMakeCache.txt" >&2; exit 1; }
name=plonk-$version-windows-x64
stage=$out/package/$name
rm -rf "$out/package" && mkdir -p "$stage"

for exe in plonk.exe plonk-replay.exe; do
  $triple-strip -o "$stage/$exe" "$programs/$exe"
done
# Every DLL the programs load must be one that Windows itself has.
system_dlls='^(advapi32|gdi32|imm32|kernel32|msvcrt|ole32|oleaut32|setupapi|shell32|user32|version|winmm)\.dll$'
for exe in plonk.exe plonk-replay.exe; do
  while read -r dll; do
    if ! [[ ${dll,,} =~ $system_dlls ]]; then
      echo "windows package: $exe needs $dll, which Windows does not have" >&2
      exit 1
    fi
  done < <($triple-objdump -p "$stage/$exe" | sed -n 's/^\s*DLL Name: //p')
done

cp "$root/README.md" "$stage/README.md"
cp "$root/LICENSE" "$stage/LICENSE.txt"
cp "$root/NOTICE" "$stage/NOTICE.txt"
mkdir -p "$stage/licenses"
for lib in libsdl2:SDL2 libpng1.6:libpng zlib:zlib giflib:giflib; do
  copyright=$(ls -d "$out"/sources/"${lib%%:*}"-*/debian/copyright 2>/dev/null | head -n 1)
  [[ -f $copyright ]] || { echo "windows package: no source of ${lib%%:*} in $out/sources" >&2; exit 1; }
  cp "$copyright" "$stage/licenses/${lib#*:}.txt"
done
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/mingw-w64-runtime.txt"
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$stage/licenses/gcc-runtime.txt"
for page in plonk plonk-replay; do
  # Plain text: no terminal escapes, no overstriking.
  GROFF_NO_SGR=1 groff -man -T utf8 -P -c "$root/man/$page.6" | col -bx >"$stage/$page.txt"
done

stamp=$(git -C "$root" log -1 --format=%cd --date=format-local:%Y%m%d%H%M.%S 2>/dev/null ||
        date -u +%Y%m%d%H%M.%S)
find "$stage" -exec env TZ=UTC touch -h -t "$stamp" {} +
rm -f "$out/$name.zip"
(cd "$out/package" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$out/$name.zip")
echo "windows package: $out/$name.zip"
(cd "$out/package" && ls -l "$name")
