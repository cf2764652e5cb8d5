#!/usr/bin/env bash
# The whole test suite: installs what is missing, checks the formatting, then builds and tests
# twice: a normal build, and one with AddressSanitizer and UndefinedBehaviorSanitizer.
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
    ctest --test-dir "$dir" --output-on-failure --parallel "$jobs"
}

echo "== normal build =="
run_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== sanitizer build (ASan + UBSan) =="
run_build build/asan -DCMAKE_BUILD_TYPE=Debug -DBRISKLET_SANITIZE=ON -DBRISKLET_BUILD_BENCH=OFF
