#!/usr/bin/env bash
# Every include under src/ keeps to the table in src/layers.txt: a file may include headers of
# the project folders its folder's row names, and of the outside libraries the row names. The
# build enforces the project arrows too (include roots); this check also covers the outside
# libraries and runs without a build.
#   check_layers.sh [ROOT]      ROOT defaults to the repository; exits 1 naming each offender.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
table="$root/src/layers.txt"
[[ -f "$table" ]] || { echo "layers: no table at $table" >&2; exit 1; }

# The outside libraries the table may name, by the headers that belong to them.
declare -A library_headers=(
  [threads]='^(thread|mutex|shared_mutex|condition_variable|atomic|future|stop_token|semaphore|latch|barrier)$'
  [sdl]='^(SDL[^/]*\.h|SDL2/.*)$'
  [emscripten]='^(emscripten\.h|emscripten/.*)$'
  [png]='^(png\.h|pngconf\.h)$'
  [gif]='^gif_lib\.h$'
  [ffmpeg]='^(libavcodec|libavformat|libavutil)/.*$'
  [windows]='^(windows|io|shellapi|shlobj|knownfolders)\.h$'
)

folders=()
declare -A reach=() libs=()
trim() { local s=$1; s=${s#"${s%%[![:space:]]*}"}; echo "${s%"${s##*[![:space:]]}"}"; }
while IFS='|' read -r folder allowed allowed_libs; do
  [[ "$folder" =~ ^[[:space:]]*(#|$) ]] && continue
  folder=$(trim "$folder")
  folders+=("$folder")
  reach[$folder]=$(trim "$allowed")
  libs[$folder]=$(trim "$allowed_libs")
  for lib in ${libs[$folder]}; do
    [[ "$lib" == - || -n "${library_headers[$lib]:-}" ]] ||
      { echo "layers: $table names an unknown library: $lib" >&2; exit 1; }
  done
done <"$table"

# The row of a file: the longest folder of the table that holds it.
row_of() {
  local best=""
  for folder in "${folders[@]}"; do
    if [[ "$1" == "$folder/"* && ${#folder} -gt ${#best} ]]; then best=$folder; fi
  done
  echo "$best"
}

status=0
while IFS= read -r file; do
  rel=${file#"$root/src/"}
  folder=$(row_of "$rel")
  if [[ -z "$folder" ]]; then
    echo "src/$rel: its folder has no row in src/layers.txt"
    status=1
    continue
  fi
  while IFS=: read -r line text; do
    if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      header=${BASH_REMATCH[1]}
      ok=0
      for allowed in ${reach[$folder]}; do
        [[ "$header" == "$allowed/"* ]] && ok=1
      done
      if [[ $ok -eq 0 ]]; then
        echo "src/$rel:$line: includes \"$header\", which $folder may not"
        status=1
      fi
    elif [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      header=${BASH_REMATCH[1]}
      for lib in "${!library_headers[@]}"; do
        [[ "$header" =~ ${library_headers[$lib]} ]] || continue
        [[ " ${libs[$folder]} " == *" $lib "* ]] && continue
        echo "src/$rel:$line: includes <$header> ($lib), which $folder may not use"
        status=1
      done
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "$root/src" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) | sort)

if [[ $status -ne 0 ]]; then
  echo "layers: the includes above cross an arrow of src/layers.txt" >&2
  exit 1
fi
echo "layers: every include keeps to src/layers.txt"
