#!/usr/bin/env bash
# Runs a checker that succeeds quietly: any word from it, or a failure, fails the test.
#   expect_silence.sh COMMAND [ARG...]
output=$("$@" 2>&1)
status=$?
if [[ $status -ne 0 || -n "$output" ]]; then
  printf '%s\n' "$output"
  echo "expect_silence: $1 said the above (exit status $status)" >&2
  exit 1
fi
