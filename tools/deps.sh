#!/usr/bin/env bash
# Installs the Debian packages a task needs, when they are missing.
#   deps.sh [play|build|web]   play: what building and playing the game needs; build (the
#                              default): also the runner, tests and benchmarks; web: the
#                              browser build. PLONK_CI_TOOLS=1 adds what CI checks with.
#   deps.sh clang              what `make asan` and `make fuzz` need: the build's, and clang 14
#                              with its sanitizer and libFuzzer runtimes.
#   deps.sh package            what `make package` needs to build the Debian package.
#   deps.sh windows            what `make windows` needs to cross-build for Windows (and the
#                              libraries' versions to build), and `make windows-test` to run
#                              the programs under Wine.
set -euo pipefail

play=(cmake g++ make ninja-build pkg-config libsdl2-dev libpng-dev libgif-dev)
# FFmpeg's headers build the videos in (the libraries come with them, and are opened only
# when a video is written).
video=(libavcodec-dev libavformat-dev libavutil-dev)
build=("${play[@]}" libgtest-dev libbenchmark-dev libgif-dev "${video[@]}" python3-xlib python3-pil)
web=(cmake make ninja-build emscripten node-acorn nodejs)
clang=("${build[@]}" clang-14 libclang-rt-14-dev)
# dpkg-shlibdeps (dpkg-dev) computes the package's dependencies; CPack finds the ELF files with file.
package=("${play[@]}" libgif-dev "${video[@]}" dpkg-dev file)
# apt-get source unpacks with dpkg-source (dpkg-dev); the man pages are rendered with groff.
windows=("${build[@]}" zlib1g-dev g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
         binutils-mingw-w64-x86-64 dpkg-dev python3 zip unzip groff-base bsdextrautils wine64 wine
         xvfb xdotool x11-apps)
# The page's clips ship muxers from npm (web/install.sh); npm comes with some builds of node.
command -v npm >/dev/null || web+=(npm)
case "${1:-build}" in
  play) packages=("${play[@]}") ;;
  build) packages=("${build[@]}") ;;
  web) packages=("${web[@]}") ;;
  clang) packages=("${clang[@]}") ;;
  package) packages=("${package[@]}") ;;
  windows) packages=("${windows[@]}") ;;
  *) echo "deps: unknown task: $1 (play, build, web, clang, package or windows)" >&2; exit 2 ;;
esac
# CI also checks the formatting, runs the real window under Xvfb (with a window manager),
# fuzzes with clang's libFuzzer, validates the desktop files, builds the package, drives the
# browser build in Chromium and plays through a PulseAudio daemon it starts; it asks for these.
if [[ "${PLONK_CI_TOOLS:-}" == 1 ]]; then
  packages+=("${build[@]}" "${web[@]}" clang-format xvfb xdotool x11-apps x11-utils openbox python3
             python3-pil clang-14 libclang-rt-14-dev appstream desktop-file-utils dpkg-dev file
             chromium pulseaudio pulseaudio-utils ffmpeg)
  # npm comes with some builds of node (which then conflict with Debian's npm package).
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
# One name per package, in the order first asked for.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')

if [[ $(id -u) -eq 0 ]]; then
  sudo=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  echo "deps: missing packages: ${missing[*]}" >&2
  echo "deps: install them with: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! { "${sudo[@]}" apt-get update -qq && "${sudo[@]}" apt-get install -y -qq "${missing[@]}"; }; then
  echo "deps: could not install; run: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
