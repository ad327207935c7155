# shellcheck shell=bash
# Sourced by the end-to-end scripts: the tools they need, a Python with PIL, a virtual X
# display of the test's own, and the cleanup.
#   need_tools PACKAGES TOOL...  exits 1 naming the first tool missing and the packages to get
#   find_python                  sets python to the first python3 that has PIL, or exits 1
#   start_xvfb WORK              starts Xvfb 1280x1024 (-noreset) on a free display, adds it to
#                                pids and exports DISPLAY once a client can connect; exits 1,
#                                saying why, if none can. Needs xdotool. Exports XDG_CONFIG_HOME=WORK/config too, so that
#                                the game's settings are the test's own, empty at the start
#   trap cleanup EXIT            stops every process in pids, newest first, and removes WORK
#                                when status is 0 (keeps it, saying where, when not)
#   start_window_test NAME       what a test of the game's window starts with: its tools (Xvfb,
#                                xdotool, xwd) and python, work (a new plonk-NAME.* folder), the
#                                cleanup trap and the display

pids=()
status=1

need_tools() {
  local packages=$1 tool
  shift
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "e2e: $tool is missing (packages: $packages)" >&2
      exit 1
    fi
  done
}

find_python() {
  # Debian's python3-pil is for Debian's own interpreter, which may not come first.
  local candidate
  for candidate in python3 /usr/bin/python3; do
    if command -v "$candidate" >/dev/null && "$candidate" -c 'import PIL' 2>/dev/null; then
      python=$candidate
      return
    fi
  done
  echo "e2e: no python3 with PIL (package python3-pil)" >&2
  exit 1
}

start_xvfb() {
  local work=$1 xvfb_pid display_file
  # Each server writes its number into a file of its own, so that a second server of the same
  # test is never taken for the first. Xvfb picks a free display number itself and writes it once
  # it listens; -noreset keeps it from starting over (and refusing clients meanwhile) whenever its
  # last client leaves.
  display_file=$(mktemp "$work/display.XXXXXX")
  Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" \
    2>>"$work/xvfb.log" &
  xvfb_pid=$!
  pids+=("$xvfb_pid")
  local up=0
  for _ in $(seq 200); do
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "e2e: Xvfb did not start:" >&2
      cat "$work/xvfb.log" >&2
      exit 1
    fi
    # The number is whole once its line ends; the server is up once a client gets in.
    if [[ $(tail -c 1 "$display_file") == "" && -s $display_file ]] &&
      DISPLAY=":$(head -n 1 "$display_file")" xdotool getdisplaygeometry >/dev/null 2>&1; then
      up=1
      break
    fi
    sleep 0.1
  done
  if ((!up)); then
    echo "e2e: Xvfb gave no display that takes a client (number '$(cat "$display_file")')" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n 1 "$display_file")"
  export XDG_CONFIG_HOME="$work/config"
}

cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  if [[ $status -eq 0 ]]; then
    rm -rf "$work"
  else
    echo "e2e: files kept in $work" >&2
  fi
}

start_window_test() {
  need_tools "xvfb xdotool x11-apps python3-pil" Xvfb xdotool xwd
  find_python
  work=$(mktemp -d "${TMPDIR:-/tmp}/plonk-$1.XXXXXX")
  trap cleanup EXIT
  start_xvfb "$work"
}
