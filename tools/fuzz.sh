#!/usr/bin/env bash
# Builds the fuzz preset and runs the script reader's fuzzer for a bounded time (default 60 s),
# starting from the committed seed corpus. New inputs go to build/fuzz/corpus, never into the
# repository; a crash leaves its input in build/fuzz/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
work=build/fuzz/corpus
mkdir -p "$work"
log=build/fuzz/script_fuzzer.log
status=0
build/fuzz/fuzz/script_fuzzer -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
  -max_len=4096 -dict=fuzz/script.dict -print_final_stats=1 -artifact_prefix=build/fuzz/ \
  "$work" fuzz/corpus >"$log" 2>&1 || status=$?
if [[ $status -ne 0 ]]; then
  tail -n 60 "$log" >&2
  echo "fuzz: the script reader's fuzzer failed (exit $status); see $log" >&2
  exit 1
fi
# The last status line has the coverage; the final stats the executions.
done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 || true)
execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
echo "fuzz: script reader, ${seconds} s: ${execs} executions, ${rate} per second;" \
  "$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+/[0-9]+[a-zA-Z]*' <<<"$done_line")"
