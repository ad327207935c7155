#!/usr/bin/env bash
# Packs the Windows build into build/windows/plonk-VERSION-windows-x64.zip: one folder holding
# plonk.exe and plonk-replay.exe (they need no DLL of their own), the Windows README, LICENSE and
# NOTICE, the man pages and the runner's guide as text, and in licenses/ the notices of what is
# linked into the programs with a README naming each library, its Debian version and source.
# Every text file has Windows line ends. The same commit gives the same zip, byte for byte:
# SOURCE_DATE_EPOCH (the last commit's time unless it is set) stamps the programs and every
# entry, the entries are sorted and their permissions fixed.
#   tools/windows/package.sh [BUILD_DIR [ZIP]]   default build/windows (the programs in
#                                                 BUILD_DIR/build), ZIP BUILD_DIR/NAME.zip
# PLONK_WINDOWS_LIBS names the folder where tools/windows/deps.sh built the libraries (their
# sources/ and deps-build/; default BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "${1:-$root/build/windows}")
programs=$out/build/app
libs=$(realpath -m "${PLONK_WINDOWS_LIBS:-$out}")
sources=$libs/sources
triple=x86_64-w64-mingw32
fail() {
  echo "windows package: $*" >&2
  exit 1
}
for exe in plonk.exe plonk-replay.exe; do
  [[ -f $programs/$exe ]] || fail "no $programs/$exe (make windows)"
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/build/CMakeCache.txt")
[[ -n $version ]] || fail "no version in $out/build/CMakeCache.txt"
name=plonk-$version-windows-x64
zip_file=$(realpath -m "${2:-$out/$name.zip}")
stage=$out/package/$name
rm -rf "$out/package" && mkdir -p "$stage/docs" "$stage/licenses"

# Sources without git history (a tarball): the time of their CMakeLists.txt, which unpacking
# keeps.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null ||
                      stat -c %Y "$root/CMakeLists.txt")
fi
export SOURCE_DATE_EPOCH

# strip stamps the PE header with SOURCE_DATE_EPOCH (else with the time it runs).
for exe in plonk.exe plonk-replay.exe; do
  $triple-strip -o "$stage/$exe" "$programs/$exe"
done
# Every DLL the programs load must be one that Windows itself has.
system_dlls='^(advapi32|comdlg32|gdi32|imm32|kernel32|msvcrt|ole32|oleaut32|setupapi|shell32|user32|version|winmm)\.dll$'
for exe in plonk.exe plonk-replay.exe; do
  while read -r dll; do
    [[ ${dll,,} =~ $system_dlls ]] || fail "$exe needs $dll, which Windows does not have"
  done < <($triple-objdump -p "$stage/$exe" | sed -n 's/^\s*DLL Name: //p')
  # No build machine's folder inside (file names in assertions): -ffile-prefix-map maps them.
  if strings -a "$stage/$exe" | grep -F -e "$root" -e "$out" >/dev/null; then
    fail "$exe holds a path of the build machine: $(strings -a "$stage/$exe" | grep -F -m1 -e "$root" -e "$out")"
  fi
done

# Text with Windows line ends (from LF or CRLF alike).
crlf() { sed 's/\r$//; s/$/\r/' "$@"; }

sed "s/@VERSION@/$version/" "$root/data/windows/README.txt" | crlf >"$stage/README.txt"
crlf "$root/LICENSE" >"$stage/LICENSE.txt"
# The zip names the licence LICENSE.txt.
sed 's/^LICENSE\.$/LICENSE.txt./' "$root/NOTICE" | crlf >"$stage/NOTICE.txt"
grep -q '^LICENSE\.txt\.' "$stage/NOTICE.txt" || fail "NOTICE no longer ends a line with LICENSE."
crlf "$root/docs/replay.md" >"$stage/docs/replay.txt"
for page in plonk plonk-replay; do
  # Plain text in the Windows build's words (its folders): no terminal escapes, no overstriking.
  GROFF_NO_SGR=1 groff -man -rwindows=1 -T utf8 -P -c "$root/man/$page.6" | col -bx | crlf \
    >"$stage/$page.txt"
done

# The libraries' notices. Each built library's Debian copyright file, and the notices of the
# parts of SDL2 that keep their own (its copyright file leaves them out).
source_of() {
  local dir
  dir=$(ls -d "$sources/$1"-[0-9]* 2>/dev/null | head -n 1)
  [[ -d $dir ]] || fail "no source of $1 in $sources (tools/windows/deps.sh)"
  echo "$dir"
}
fetched() { cat "$sources/$1.fetched" 2>/dev/null || fail "no $sources/$1.fetched"; }
sdl=$(source_of libsdl2)
for lib in libsdl2:SDL2 libpng1.6:libpng zlib:zlib giflib:giflib; do
  crlf "$(source_of "${lib%%:*}")/debian/copyright" >"$stage/licenses/${lib#*:}.txt"
done
crlf "$sdl/src/video/yuv2rgb/LICENSE" >"$stage/licenses/SDL2-yuv2rgb.txt"
cat "$sdl/src/hidapi/LICENSE.txt" "$sdl/src/hidapi/LICENSE-bsd.txt" | crlf \
  >"$stage/licenses/SDL2-hidapi.txt"
sed -n '1,/\*\//p' "$sdl/src/render/software/SDL_rotate.c" | crlf \
  >"$stage/licenses/SDL2-rotate.txt"
crlf /usr/share/doc/mingw-w64-common/copyright >"$stage/licenses/mingw-w64-runtime.txt"
crlf /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright >"$stage/licenses/gcc-runtime.txt"
# Every holder named at the top of an SDL2 source that went into the library has a notice here.
python3 "$root/tools/windows/check_notices.py" "$sdl" "$libs/deps-build/sdl/build.ninja" \
  "$stage/licenses" || fail "a notice of what is linked in is missing"

# The source package and version a Debian package was built from.
debian_source() {
  dpkg-query -W -f='${source:Package}=${source:Version}' "$1" 2>/dev/null || echo "$1=unknown"
}
commit=$(git -C "$root" rev-parse HEAD 2>/dev/null || echo unknown)
{
  cat <<EOF
The libraries built into plonk.exe and plonk-replay.exe
=========================================================

Both programs are linked statically: these libraries are inside them. Each was built from
Debian 12's source package of the version named, fetched with "apt-get source NAME=VERSION"
(or from https://snapshot.debian.org/package/NAME/VERSION/), which is its corresponding
source. The game's own source is the Plonkatronicwhizzle repository at tag v$version
(commit $commit), https://github.com/plonkatronicwhizzle/plonk.

EOF
  printf '%-24s %-28s %s\n' "Library" "Debian source package" "Notices"
  printf '%-24s %-28s %s\n' "SDL2" "$(fetched libsdl2)" \
    "SDL2.txt, SDL2-yuv2rgb.txt, SDL2-hidapi.txt, SDL2-rotate.txt"
  printf '%-24s %-28s %s\n' "libpng" "$(fetched libpng1.6)" "libpng.txt"
  printf '%-24s %-28s %s\n' "zlib" "$(fetched zlib)" "zlib.txt"
  printf '%-24s %-28s %s\n' "giflib" "$(fetched giflib)" "giflib.txt"
  printf '%-24s %-28s %s\n' "MinGW-w64, winpthreads" \
    "$(debian_source mingw-w64-common)" "mingw-w64-runtime.txt"
  printf '%-24s %-28s %s\n' "libstdc++, libgcc" \
    "$(debian_source gcc-mingw-w64-x86-64-posix-runtime)" "gcc-runtime.txt"
  cat <<EOF

SDL2's own notice is the zlib licence in SDL2.txt; the parts of it with a notice of their own
(the YUV conversion, the HID API, the surface rotation) have theirs in the files named.
EOF
} | crlf >"$stage/licenses/README.txt"

# The README names everything in the folder, and every text has Windows line ends only.
for entry in "$stage"/* "$stage"/docs/*; do
  shown=${entry#"$stage/"}
  grep -qF "${shown//\//\\}" "$stage/README.txt" || fail "README.txt does not name ${shown//\//\\}"
done
while IFS= read -r -d '' text; do
  if grep -q $'[^\r]$\|^$' "$text"; then fail "${text#"$stage/"} has a line end without CR"; fi
done < <(find "$stage" -name '*.txt' -print0)

# Fixed times and permissions, sorted entries, no extra fields: the same bytes on every run.
find "$stage" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
chmod 755 "$stage"/*.exe
find "$stage" -exec env TZ=UTC touch -h -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$zip_file"
(cd "$out/package" && find "$name" | LC_ALL=C sort | TZ=UTC zip -q -X -D -@ "$zip_file")
echo "windows package: $zip_file"
(cd "$out/package" && ls -lR "$name")
