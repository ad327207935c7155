#!/usr/bin/env bash
# Builds the Windows programs' libraries (SDL2, zlib, libpng, giflib) as static libraries for
# x86-64 Windows, from Debian's own source packages of the versions the Linux build links
# against, fetched with apt-get source through a sources list of our own in the build folder
# (the machine's apt configuration is only read, never changed).
#   tools/windows/deps.sh [BUILD_DIR]      default build/windows; the libraries go to BUILD_DIR/deps
# A library already built (its stamp in BUILD_DIR/deps/stamps) is skipped. PLONK_JOBS (else
# CMAKE_BUILD_PARALLEL_LEVEL, else one per core) compiles run at once.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(realpath -m "${1:-$root/build/windows}")
deps=$out/deps
apt_dir=$out/apt
src_dir=$out/sources
work=$out/deps-build
toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32
jobs=${PLONK_JOBS:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
mkdir -p "$deps/stamps" "$src_dir" "$work"

# The Linux build's library -> the source package and version it was built from.
source_of() {
  dpkg-query -W -f='${source:Package}=${source:Version}' "$1" 2>/dev/null || {
    echo "windows deps: $1 is not installed (tools/deps.sh installs it)" >&2
    exit 1
  }
}

stamp_of() { echo "$deps/stamps/$1"; }
# A stamp holds the Linux build's version and how the library was built: a change of either
# builds it again.
recipe="prefix-map-1"
built() { [[ -f $(stamp_of "$1") && $(cat "$(stamp_of "$1")") == "$2 $recipe" ]]; }
mark_built() { echo "$2 $recipe" >"$(stamp_of "$1")"; }
# No build folder's path in the libraries (assertions name their source files): the same
# sources give the same bytes wherever they are built.
prefix_map=("-ffile-prefix-map=$src_dir=/usr/src" "-ffile-prefix-map=$work=/build"
            "-ffile-prefix-map=$deps=/deps")

apt_opts=()
apt_ready=0
# Our own deb-src list: the machine's Debian mirrors, suites and keyring, as source lists.
setup_apt() {
  ((apt_ready)) && return
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local parts=()
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] && parts+=("$f")
  done
  : >"$apt_dir/sources.list.d/plonk-src.sources"
  if ((${#parts[@]})); then
    sed -E 's/^Types:.*\<deb\>.*/Types: deb-src/' "${parts[@]}" >"$apt_dir/sources.list.d/plonk-src.sources"
  fi
  : >"$apt_dir/sources.list"
  if [[ -f /etc/apt/sources.list ]]; then
    sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' /etc/apt/sources.list >"$apt_dir/sources.list"
  fi
  apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
            -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
            -o "Dir::State::Lists=$apt_dir/lists"
            -o "Dir::Cache=$apt_dir/cache"
            -o "APT::Sandbox::User=root")
  echo "windows deps: apt-get update (source lists in $apt_dir)"
  # A third-party list without sources does not stop the update; a missing Debian source does
  # (in fetch).
  apt-get "${apt_opts[@]}" update -qq || echo "windows deps: apt-get update had errors" >&2
  apt_ready=1
}

# The versions of source package NAME to try for the Linux build's VERSION, one a line: that
# one, or when the mirror no longer carries it (a security update replaced it), the revisions of
# the same upstream release there, newest first: the same code with later fixes.
candidates() {
  local name=$1 version=$2 versions
  versions=$(apt-cache "${apt_opts[@]}" showsrc "$name" 2>/dev/null | sed -n 's/^Version: //p')
  if grep -qxF "$version" <<<"$versions"; then
    echo "$version"
    return
  fi
  local upstream=${version%-*}
  local same=()
  while read -r v; do
    [[ -n $v && ${v%-*} == "$upstream" ]] && same+=("$v")
  done <<<"$versions"
  ((${#same[@]})) || return 0
  # Newest first, by dpkg's ordering.
  printf '%s\n' "${same[@]}" | sort -u | while read -r v; do
    rank=0
    for w in "${same[@]}"; do dpkg --compare-versions "$v" lt "$w" && rank=$((rank + 1)); done
    echo "$rank $v"
  done | sort -n | cut -d' ' -f2
}

# The folder that PKG=VERSION's source unpacks into.
source_dir() {
  local name=${1%%=*} upstream=${1#*=}
  upstream=${upstream#*:}
  echo "$src_dir/$name-${upstream%-*}"
}

# The PKG=VERSION whose source is unpacked (a later revision when the mirror has no other).
fetched() {
  local name=${1%%=*}
  if [[ -f $src_dir/$name.fetched ]]; then cat "$src_dir/$name.fetched"; else echo "$1"; fi
}

# Fetches and unpacks PKG=VERSION (or a later revision of its release) unless it is there.
fetch() {
  local name=${1%%=*} version=${1#*=} dir v
  dir=$(source_dir "$1")
  [[ -d $dir ]] && return
  setup_apt
  while read -r v; do
    [[ -n $v ]] || continue
    [[ $v == "$version" ]] ||
      echo "windows deps: $name $version is no longer on the mirror; trying $v of the same release"
    echo "windows deps: apt-get source $name=$v"
    if (cd "$src_dir" && apt-get "${apt_opts[@]}" source -qq "$name=$v"); then
      echo "$name=$v" >"$src_dir/$name.fetched"
      break
    fi
  done < <(candidates "$name" "$version")
  [[ -d $dir ]] || { echo "windows deps: no source of $1 could be fetched into $dir" >&2; exit 1; }
}

cmake_lib() {
  local name=$1 src=$2
  shift 2
  rm -rf "$work/$name"
  cmake -S "$src" -B "$work/$name" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DPLONK_WINDOWS_DEPS="$deps" \
    -DCMAKE_C_FLAGS="${prefix_map[*]}" -DCMAKE_INSTALL_PREFIX="$deps" -DCMAKE_PREFIX_PATH="$deps" "$@" >"$work/$name.log"
  cmake --build "$work/$name" -j"$jobs" >>"$work/$name.log"
  cmake --install "$work/$name" >>"$work/$name.log"
}

# zlib's and giflib's libraries are a handful of C files with no configuration (Debian's zlib
# source leaves out the Windows makefiles): compiled and archived as their makefiles do.
c_lib() {
  local name=$1 src=$2 lib=$3
  shift 3
  rm -rf "$work/$name" && mkdir -p "$work/$name" "$deps/lib" "$deps/include"
  local objs=()
  for c in "$@"; do
    $triple-gcc-posix -O2 -Wall "${prefix_map[@]}" -c "$src/$c.c" -o "$work/$name/$c.o"
    objs+=("$work/$name/$c.o")
  done
  rm -f "$deps/lib/$lib"
  $triple-ar rcsD "$deps/lib/$lib" "${objs[@]}"
}

build_zlib() {
  local spec src
  spec=$(source_of zlib1g-dev)
  built zlib "$spec" && return
  fetch "$spec"
  src=$(source_dir "$spec")
  echo "windows deps: building $(fetched "$spec")"
  c_lib zlib "$src" libz.a adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback \
    inffast inflate inftrees trees uncompr zutil
  install -m644 -t "$deps/include" "$src/zlib.h" "$src/zconf.h"
  mark_built zlib "$spec"
}

build_png() {
  local spec src
  spec=$(source_of libpng-dev)
  built png "$spec" && return
  fetch "$spec"
  src=$(source_dir "$spec")
  echo "windows deps: building $(fetched "$spec")"
  cmake_lib png "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT="$deps" -DZLIB_LIBRARY="$deps/lib/libz.a" -DZLIB_INCLUDE_DIR="$deps/include"
  mark_built png "$spec"
}

build_gif() {
  local spec src
  spec=$(source_of libgif-dev)
  built gif "$spec" && return
  fetch "$spec"
  src=$(source_dir "$spec")
  echo "windows deps: building $(fetched "$spec")"
  c_lib gif "$src" libgif.a dgif_lib egif_lib gifalloc gif_err gif_font gif_hash \
    openbsd-reallocarray quantize
  install -m644 "$src/gif_lib.h" "$deps/include/gif_lib.h"
  mark_built gif "$spec"
}

build_sdl() {
  local spec src
  spec=$(source_of libsdl2-dev)
  built sdl "$spec" && return
  fetch "$spec"
  src=$(source_dir "$spec")
  echo "windows deps: building $(fetched "$spec")"
  cmake_lib sdl "$src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_UNINSTALL=ON
  mark_built sdl "$spec"
}

start=$(date +%s)
build_zlib
build_png
build_gif
build_sdl
echo "windows deps: ready in $deps ($(($(date +%s) - start)) s)"
