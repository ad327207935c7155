#!/usr/bin/env bash
# The layer check passes on a clean tree and names a game file that includes a host header.
set -euo pipefail
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for f in game playfield ball prizes scenes; do mkdir -p "$tmp/src/$f"; done
echo '#include "platform/platform.hpp"' >"$tmp/src/ball/ok.cpp"
bash "$check" "$tmp" >/dev/null || { echo "clean tree refused"; exit 1; }
for include in '<SDL.h>' '<SDL2/SDL_events.h>' '"platform/host.hpp"' '"platform/virtual_host.hpp"' \
  '"platform/sdl/sdl_host.hpp"'; do
  echo "  #include $include" >"$tmp/src/prizes/bad.hpp"
  if bash "$check" "$tmp" >/dev/null 2>&1; then
    echo "not caught: $include"
    exit 1
  fi
done
echo "layer check: ok"
