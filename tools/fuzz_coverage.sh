#!/usr/bin/env bash
# Source coverage of the script reader by the fuzzer's corpus (build/fuzz/corpus, grown by
# tools/fuzz.sh, plus the committed seeds): builds the fuzz target with clang's coverage
# instrumentation, runs it over the corpus once and prints llvm-cov's report for the reader.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in clang++-14 llvm-profdata-14 llvm-cov-14; do
  if ! command -v "$tool" >/dev/null; then
    echo "fuzz_coverage: $tool is missing; install it with: sudo apt-get install -y clang-14 llvm-14" >&2
    exit 1
  fi
done
out=build/fuzz-coverage
mkdir -p "$out" build/fuzz/corpus
clang++-14 -std=c++20 -O1 -Isrc -fsanitize=fuzzer -fprofile-instr-generate -fcoverage-mapping \
  fuzz/script_fuzzer.cpp src/script/*.cpp src/platform/*.cpp -lpthread -o "$out/script_fuzzer"
rm -f "$out"/*.profraw
LLVM_PROFILE_FILE="$out/run.profraw" "$out/script_fuzzer" -runs=0 build/fuzz/corpus fuzz/corpus \
  >"$out/run.log" 2>&1
llvm-profdata-14 merge -sparse "$out/run.profraw" -o "$out/run.profdata"
llvm-cov-14 report "$out/script_fuzzer" -instr-profile="$out/run.profdata" src/script/script.cpp
