#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each of them.
#   bash scripts/fuzz.sh                 each target for 60 seconds (what the test suite runs)
#   bash scripts/fuzz.sh --seconds 600   each target for ten minutes
#   bash scripts/fuzz.sh --runs 10000000 each target for ten million inputs (the long run)
#   bash scripts/fuzz.sh --only NAME     one target (fuzz_NAME)
#   bash scripts/fuzz.sh --runs 10000000 --jobs 12
#                                        the long run in 12 processes, the runs shared out
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
limit=(-max_total_time=60)
runs=""
jobs=1
only=""
while (($#)); do
    case $1 in
    --seconds) limit=(-max_total_time="$2"); shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done

if [ -n "$runs" ]; then
    limit=(-runs=$(((runs + jobs - 1) / jobs)))
fi
if ((jobs > 1)); then
    limit+=(-jobs="$jobs" -workers="$jobs")
fi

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
        dict=(-dict="$root/fuzz/$name.dict")
    fi
    # fuzz/NAME.options: further libFuzzer flags of one target, one per line.
    if [ -f "fuzz/$name.options" ]; then
        mapfile -t options < "fuzz/$name.options"
        dict+=("${options[@]}")
    fi
    echo "== fuzz $name (${limit[*]}) =="
    # Home and data folders of a scratch directory: the targets never see the real ones.
    scratch=$(mktemp -d)
    # Parallel jobs write their logs (fuzz-N.log) into the folder they start in.
    logs=$root/$build/logs/$name
    rm -rf "$logs" && mkdir -p "$logs"
    found_before=$(find "$build/artifacts/$name" -type f | wc -l)
    if (cd "$logs" && HOME=$scratch XDG_DATA_HOME=$scratch/share "$root/$build/fuzz/$stem" \
        "${limit[@]}" "${dict[@]}" \
        -artifact_prefix="$root/$build/artifacts/$name/" -print_final_stats=1 \
        "$root/$corpus" 2>"$root/$build/$name.log") &&
        [ "$(find "$build/artifacts/$name" -type f | wc -l)" -eq "$found_before" ]; then
        stats=("$root/$build/$name.log")
        if ((jobs > 1)); then
            stats=("$logs"/fuzz-*.log)
        fi
        total=$(awk '/^stat::number_of_executed_units:/ {n += $2} END {print n + 0}' "${stats[@]}")
        echo "fuzz $name: ${total:-0} inputs, nothing found"
    else
        status=1
        # The jobs' logs exist only with --jobs; what a failed target printed is shown either way.
        tail -n 50 "$build/$name.log" "$logs"/fuzz-*.log 2>/dev/null | tail -n 80 || true
        echo "fuzz $name: FAILED (artifacts in $build/artifacts/$name)"
    fi
    rm -rf "$scratch"
done
exit $status
