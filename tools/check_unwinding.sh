#!/usr/bin/env bash
# A watched recording's seek back unwinds the running game with an exception thrown from the
# virtual host's wait, through the game and the platform's waits, to the watch's loop. So:
# - the game (src/game/) never catches anything (a catch there could swallow the seek), and
# - nothing on that path (src/game/, src/platform/, src/hosts/virtual/, the watch's paced host
#   in src/hosts/watch/watch.cpp) is noexcept (the unwinding would end the program there).
#   check_unwinding.sh [SOURCE_ROOT]      (the project's folder; the script's own by default)
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
status=0
# Comments and string literals are left out, so that a comment may say "catch".
code() {
  sed -e 's://.*$::' -e 's:"[^"]*"::g' "$1"
}
while IFS= read -r -d '' file; do
  if code "$file" | grep -nE '\b(catch|try)\b' >/dev/null; then
    echo "unwinding: ${file#"$root"/} catches: the game must let every exception through" >&2
    status=1
  fi
done < <(find "$root/src/game" -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0)
while IFS= read -r -d '' file; do
  if code "$file" | grep -nE '\bnoexcept\b' >/dev/null; then
    echo "unwinding: ${file#"$root"/} has noexcept on the path a seek back unwinds through" >&2
    status=1
  fi
done < <(find "$root/src/game" "$root/src/platform" "$root/src/hosts/virtual" \
  "$root/src/hosts/watch/watch.cpp" -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0)
[[ $status -eq 0 ]] && echo "unwinding: the game catches nothing and its wait path is not noexcept"
exit $status
