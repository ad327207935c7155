# Sourced by the end-to-end scripts: a virtual X display of the test's own.
#   start_xvfb WORK     starts Xvfb 1280x1024 on a free display, sets xvfb_pid and exports
#                       DISPLAY once the server is ready; exits 1, saying why, if it is not.

start_xvfb() {
  local work=$1
  # Xvfb picks a free display number itself and writes it once it is ready.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s $work/display ]] && break
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
      echo "e2e: Xvfb did not start:" >&2
      cat "$work/xvfb.log" >&2
      exit 1
    fi
    sleep 0.1
  done
  if [[ ! -s $work/display ]]; then
    echo "e2e: Xvfb gave no display number" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n 1 "$work/display")"
}
