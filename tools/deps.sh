#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
set -euo pipefail

packages=(cmake g++ make pkg-config libsdl2-dev libpng-dev libgtest-dev libbenchmark-dev)
# CI also checks the formatting, runs the real window under Xvfb and fuzzes with clang's
# libFuzzer; it asks for these.
if [[ "${PLONK_CI_TOOLS:-}" == 1 ]]; then
  packages+=(clang-format xvfb xdotool x11-apps python3 clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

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
