#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each of them.
#   bash scripts/fuzz.sh                 each target for 60 seconds (what the test suite runs)
#   bash scripts/fuzz.sh --seconds 600   each target for ten minutes
#   bash scripts/fuzz.sh --runs 10000000 each target for ten million inputs (the long run)
#   bash scripts/fuzz.sh --only NAME     one target (fuzz_NAME)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
limit=(-max_total_time=60)
only=""
while (($#)); do
    case $1 in
    --seconds) limit=(-max_total_time="$2"); shift 2 ;;
    --runs) limit=(-runs="$2"); shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

build=build/fuzz
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBRISKLET_FUZZ=ON -DBRISKLET_BUILD_TESTS=OFF -DBRISKLET_BUILD_BENCH=OFF >/dev/null
targets=()
for source in fuzz/fuzz_*.cpp; do
    [ -e "$source" ] && targets+=("$(basename "$source" .cpp)")
done
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC
status=0
for source in fuzz/fuzz_*.cpp; do
    [ -e "$source" ] || continue
    stem=$(basename "$source" .cpp)
    name=${stem#fuzz_}
    if [ -n "$only" ] && [ "$only" != "$name" ]; then
        continue
    fi
    corpus=$build/corpus/$name
    mkdir -p "$corpus" "$build/artifacts/$name"
    if [ -d "fuzz/corpus/$name" ]; then
        cp -n fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true
    fi
    dict=()
    if [ -f "fuzz/$name.dict" ]; then
        dict=(-dict="fuzz/$name.dict")
    fi
    # fuzz/NAME.options: further libFuzzer flags of one target, one per line.
    if [ -f "fuzz/$name.options" ]; then
        mapfile -t options < "fuzz/$name.options"
        dict+=("${options[@]}")
    fi
    echo "== fuzz $name (${limit[*]}) =="
    # Home and data folders of a scratch directory: the targets never see the real ones.
    scratch=$(mktemp -d)
    if HOME=$scratch XDG_DATA_HOME=$scratch/share "$build/fuzz/$stem" "${limit[@]}" \
        "${dict[@]}" -artifact_prefix="$build/artifacts/$name/" -print_final_stats=1 \
        "$corpus" 2>"$build/$name.log"; then
        grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$build/$name.log" | tail -2
    else
        status=1
        tail -50 "$build/$name.log"
        echo "fuzz $name: FAILED (artifacts in $build/artifacts/$name)"
    fi
    rm -rf "$scratch"
done
exit $status
