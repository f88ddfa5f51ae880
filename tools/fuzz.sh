#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each for a bounded time
# (FUZZ_SECONDS, 30 by default). Findings stop the run with a non-zero exit.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
seconds="${FUZZ_SECONDS:-30}"

if ! command -v clang++ >/dev/null; then
    echo "fuzz: clang++ is not installed; fuzzing skipped"
    exit 0
fi
cmake -S "$root" -B "$build" -G Ninja -DTARNWICK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" >/dev/null
targets=(wildcard path hostnames keyvalues settings int mapinfo umod)
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

for target in "${targets[@]}"; do
    corpus="$build/corpus-$target"
    mkdir -p "$corpus"
    echo "fuzz: $target for ${seconds}s"
    status=0
    # A map may allocate no more than a few times its size, whatever it holds.
    (cd "$build" && "./tests/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -malloc_limit_mb=64 \
        -print_final_stats=1 "$corpus" >"$build/fuzz-$target.log" 2>&1) || status=$?
    grep -E '^(Done|==|SUMMARY|artifact_prefix|Test unit written)' "$build/fuzz-$target.log" || true
    if [ "$status" -ne 0 ]; then
        tail -n 40 "$build/fuzz-$target.log"
        echo "fuzz: $target found a fault (log: $build/fuzz-$target.log)"
        exit 1
    fi
done
