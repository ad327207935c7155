#!/usr/bin/env bash
# The unwinding check passes on the project and fails on a copy with a catch planted in the
# game or a noexcept planted on the wait path, naming the file.
#   check_unwinding_test.sh CHECK_SCRIPT SOURCE_ROOT
set -euo pipefail
check=${1:?usage: check_unwinding_test.sh CHECK_SCRIPT SOURCE_ROOT}
root=${2:?usage: check_unwinding_test.sh CHECK_SCRIPT SOURCE_ROOT}
work=$(mktemp -d "${TMPDIR:-/tmp}/plonk-unwind.XXXXXX")
trap 'rm -rf "$work"' EXIT

bash "$check" "$root" >/dev/null || { echo "the project itself fails the check" >&2; exit 1; }
planted=(
  "src/game/flow/planted.cpp|void F() { try { G(); } catch (...) {} }"
  "src/platform/planted.hpp|void Wait() noexcept;"
  "src/hosts/virtual/planted.cpp|int Wait(int) noexcept { return 0; }"
)
for row in "${planted[@]}"; do
  file=${row%%|*}
  rm -rf "$work/tree"
  mkdir -p "$work/tree/src"
  cp -r "$root/src/game" "$root/src/platform" "$work/tree/src/"
  mkdir -p "$work/tree/src/hosts"
  cp -r "$root/src/hosts/virtual" "$root/src/hosts/watch" "$work/tree/src/hosts/"
  echo "${row#*|}" >"$work/tree/$file"
  if bash "$check" "$work/tree" 2>"$work/err"; then
    echo "the check passed with $file planted" >&2
    exit 1
  fi
  grep -q "$file" "$work/err" || { echo "the check did not name $file: $(cat "$work/err")" >&2; exit 1; }
done
# A comment may say catch.
rm -rf "$work/tree" && mkdir -p "$work/tree/src/hosts"
cp -r "$root/src/game" "$root/src/platform" "$work/tree/src/"
cp -r "$root/src/hosts/virtual" "$root/src/hosts/watch" "$work/tree/src/hosts/"
echo "// the player may catch the ball" >"$work/tree/src/game/flow/comment.cpp"
bash "$check" "$work/tree" >/dev/null || { echo "a comment failed the check" >&2; exit 1; }
echo "unwinding check: passes the project, refuses each breach"
