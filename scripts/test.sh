#!/usr/bin/env bash
# The whole test suite: installs what is missing, checks the formatting, builds and tests twice
# (a normal build, and one with AddressSanitizer and UndefinedBehaviorSanitizer), then runs each
# fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

bash scripts/install-deps.sh
bash scripts/check-format.sh

run_build() {
    local dir=$1
    shift
    cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" --parallel "$jobs"
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" | tee "$dir/ctest.log"
    local count
    count=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$dir/ctest.log")
    passed=$((passed + ${count:-0}))
}
passed=0

echo "== normal build =="
run_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== sanitizer build (ASan + UBSan) =="
run_build build/asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 -DBRISKLET_SANITIZE=ON \
    -DBRISKLET_BUILD_BENCH=OFF
echo "== fuzzing (libFuzzer, ASan + UBSan), ${BRISKLET_FUZZ_SECONDS:-60} s a target =="
bash scripts/fuzz.sh --seconds "${BRISKLET_FUZZ_SECONDS:-60}"
fuzzed=$(find fuzz -maxdepth 1 -name 'fuzz_*.cpp' | wc -l)
echo "all: $((passed + fuzzed)) passed, 0 failed"
