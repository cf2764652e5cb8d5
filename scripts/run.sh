#!/usr/bin/env bash
# Installs what is missing, builds Brisklet and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release --parallel "$(nproc)" --target brisklet
exec build/release/src/brisklet "$@"
