#!/usr/bin/env bash
# Builds the fuzz preset and runs its two fuzzers side by side for a bounded time (default 60 s):
# the script reader, from the committed seed corpus, and what the watch reads (plonk --play, the
# page), from that corpus and its own. New inputs go to build/fuzz/, never into the repository;
# a crash leaves its input in build/fuzz/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# fuzz NAME WORK SEEDS...: build/fuzz/fuzz/NAME growing the corpus WORK from SEEDS, its log in
# build/fuzz/NAME.log.
fuzz() {
  local name=$1 work=$2
  shift 2
  mkdir -p "$work"
  "build/fuzz/fuzz/$name" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
    -max_len=4096 -dict=fuzz/script.dict -print_final_stats=1 -artifact_prefix=build/fuzz/ \
    "$work" "$@" >"build/fuzz/$name.log" 2>&1
}

fuzz script_fuzzer build/fuzz/corpus fuzz/corpus &
script_pid=$!
fuzz watch_fuzzer build/fuzz/watch_corpus fuzz/corpus fuzz/watch_corpus &
watch_pid=$!
failed=0
for run in "script_fuzzer $script_pid script reader" "watch_fuzzer $watch_pid watch reader"; do
  read -r name pid what <<<"$run"
  status=0
  wait "$pid" || status=$?
  log=build/fuzz/$name.log
  if [[ $status -ne 0 ]]; then
    tail -n 60 "$log" >&2
    echo "fuzz: the $what's fuzzer failed (exit $status); see $log" >&2
    failed=1
    continue
  fi
  # The last status line has the coverage; the final stats the executions.
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  echo "fuzz: $what, ${seconds} s: ${execs} executions, ${rate} per second;" \
    "$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9]+[a-zA-Z]*' <<<"$done_line")"
done
exit $failed
