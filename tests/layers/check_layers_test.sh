#!/usr/bin/env bash
# The layer check passes a clean tree and catches, for every row of src/layers.txt, an include
# of each project folder and outside library the row does not allow. With an include-roots
# folder and a compiler it also shows that the build itself refuses such an include.
#   check_layers_test.sh CHECK TABLE [INCLUDE_ROOTS CXX]
set -euo pipefail
check=$1
table=$2
roots=${3:-}
cxx=${4:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/src"
cp "$table" "$tmp/src/layers.txt"

declare -A sample_header=([threads]='<mutex>' [sdl]='<SDL.h>' [emscripten]='<emscripten.h>'
                          [png]='<png.h>' [gif]='<gif_lib.h>' [windows]='<windows.h>')
rows=()
while IFS='|' read -r folder allowed libs; do
  [[ "$folder" =~ ^[[:space:]]*(#|$) ]] && continue
  read -r folder <<<"$folder"
  rows+=("$folder|$allowed|$libs")
  mkdir -p "$tmp/src/$folder"
  echo '#include "platform/errors.hpp"' >"$tmp/src/$folder/ok.cpp"
done <"$table"
folders=()
for row in "${rows[@]}"; do folders+=("${row%%|*}"); done

bash "$check" "$tmp" >/dev/null || { echo "clean tree refused"; bash "$check" "$tmp"; exit 1; }

failures=0
expect_caught() {  # folder include
  echo "  #include $2" >"$tmp/src/$1/bad.cpp"
  local out
  if out=$(bash "$check" "$tmp" 2>&1); then
    echo "not caught: $2 in $1"
    failures=$((failures + 1))
  elif [[ "$out" != *"src/$1/bad.cpp:1:"* ]]; then
    echo "caught $2 in $1 without naming the file: $out"
    failures=$((failures + 1))
  fi
  rm "$tmp/src/$1/bad.cpp"
}
for row in "${rows[@]}"; do
  IFS='|' read -r folder allowed libs <<<"$row"
  for other in "${folders[@]}"; do
    [[ " $allowed " == *" $other "* ]] && continue
    expect_caught "$folder" "\"$other/any.hpp\""
  done
  for lib in "${!sample_header[@]}"; do
    [[ " $libs " == *" $lib "* ]] && continue
    expect_caught "$folder" "${sample_header[$lib]}"
  done
done
# A folder missing from the table is refused too.
mkdir -p "$tmp/src/stray"
echo '#include "platform/errors.hpp"' >"$tmp/src/stray/x.cpp"
if bash "$check" "$tmp" >/dev/null 2>&1; then
  echo "not caught: a folder with no row"
  failures=$((failures + 1))
fi
rm -r "$tmp/src/stray"

# The build: each library's include root reaches its allowed folders and nothing else.
if [[ -n "$roots" ]]; then
  srcroot=$(cd "$(dirname "$table")" && pwd)
  for row in "${rows[@]}"; do
    IFS='|' read -r folder allowed libs <<<"$row"
    dir="$roots/${folder//\//_}"
    [[ -d "$dir" ]] || continue  # a library this build does not make (the web host)
    echo '#include "platform/errors.hpp"' >"$tmp/ok.cpp"
    if ! "$cxx" -std=c++20 -fsyntax-only -I "$dir" "$tmp/ok.cpp" 2>"$tmp/err"; then
      echo "the include root of $folder does not reach platform/: $(cat "$tmp/err")"
      failures=$((failures + 1))
    fi
    for other in "${folders[@]}"; do
      [[ " $allowed " == *" $other "* ]] && continue
      header=$(cd "$srcroot" && find "$other" -name "*.hpp" 2>/dev/null | sort | head -1 || true)
      [[ -n "$header" ]] || continue
      echo "#include \"$header\"" >"$tmp/bad.cpp"
      if "$cxx" -std=c++20 -fsyntax-only -I "$dir" "$tmp/bad.cpp" 2>/dev/null; then
        echo "the build lets $folder include $header"
        failures=$((failures + 1))
      fi
    done
  done
fi

[[ $failures -eq 0 ]] || exit 1
echo "layer check: ok"
