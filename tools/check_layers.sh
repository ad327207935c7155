#!/usr/bin/env bash
# The game is a library that knows nothing of its host: no file under the game's folders may
# include an SDL header, the host interface or either host (virtual or SDL).
#   check_layers.sh [ROOT]      ROOT defaults to the repository; exits 1 naming each offender.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
folders=(game playfield ball prizes scenes)
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|SDL2/|platform/host\.hpp|platform/virtual_host\.hpp|platform/sdl/)'
status=0
for folder in "${folders[@]}"; do
  dir="$root/src/$folder"
  [[ -d "$dir" ]] || { echo "layers: missing folder $dir" >&2; exit 1; }
  if grep -rnE --include='*.cpp' --include='*.hpp' --include='*.h' "$pattern" "$dir"; then
    status=1
  fi
done
if [[ $status -ne 0 ]]; then
  echo "layers: the game code above includes a host or SDL header" >&2
  exit 1
fi
echo "layers: the game code includes no host or SDL header"
