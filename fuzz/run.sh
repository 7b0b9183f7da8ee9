#!/usr/bin/env bash
# Builds the fuzz targets with clang++ in build-fuzz and runs each for FUZZ_SECONDS
# seconds (default 60) with AddressSanitizer and UBSan. Fails when any target finds a
# crash, a leak, undefined behaviour, a hang or a broken property, and says where the
# input that shows it was kept. JOBS sets how many compiles run at once (default: one a
# processor).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLMOR_FUZZ=ON -DQUILLMOR_TESTS=OFF >/dev/null || exit 1
cmake --build "$build" --target fuzzers -j "$jobs" >/dev/null || exit 1

# The targets as fuzz/CMakeLists.txt declares them: one "name max_len" a line.
mapfile -t targets <"$build/fuzz/targets" || exit 1
if [ ${#targets[@]} -eq 0 ]; then
    echo "fuzz: no targets listed in $build/fuzz/targets" >&2
    exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Runs one target; its corpus grows in the build tree from the checked-in seeds. Every
# path is absolute, since the targets that read files work in a directory of their own.
run_target() {
    local name=$1 max_len=$2
    local out="$build/fuzz/$name.run"
    # The targets that read files make their own directory under TMPDIR, kept to the run.
    rm -rf "$out/artifacts" "$out/tmp" && mkdir -p "$out/corpus" "$out/artifacts" "$out/tmp"
    local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len"
        -print_final_stats=1 -artifact_prefix="$out/artifacts/")
    [ -f "$root/fuzz/$name.dict" ] && args+=(-dict="$root/fuzz/$name.dict")
    local corpora=("$out/corpus")
    [ -d "$root/fuzz/corpus/$name" ] && corpora+=("$root/fuzz/corpus/$name")
    local start=$SECONDS
    if TMPDIR="$out/tmp" "$build/fuzz/$name" "${args[@]}" "${corpora[@]}" >"$out/log" 2>&1; then
        local runs
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/log" | grep -o '[0-9]*$')
        echo "fuzz: $name: ${runs:-?} inputs in $((SECONDS - start)) s, nothing found"
        return 0
    fi
    echo "fuzz: $name FAILED; its log: $out/log" >&2
    grep -E 'fuzz property broken|ERROR:|SUMMARY:|runtime error' "$out/log" | head -5 >&2
    for input in "$out/artifacts"/*; do
        [ -e "$input" ] || continue
        echo "fuzz: the input is kept in $input; repeat it with: $build/fuzz/$name $input" >&2
    done
    return 1
}

failed=0
for entry in "${targets[@]}"; do
    # shellcheck disable=SC2086
    run_target $entry || failed=1
done
exit $failed
