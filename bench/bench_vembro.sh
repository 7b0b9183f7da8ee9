#!/usr/bin/env bash
# VEMBRO against GNU make, in the same run, over N sources in one directory and an
# equivalent Makefile with one rule per module:
# - the up-to-date check, every module current, against make -q -r;
# - a clean build, no module there, against make -r, both running the same compiled
#   stand-in A86 (bench/a86_stand_in.c), which writes the module named last; again
#   with the module written in another case of its name, and with none written.
# Prints the best of several runs of each, the ratio make/vembro, and how each grows
# from 1,000 to 10,000 sources.
set -euo pipefail
vembro="$BENCH_BUILD/vembro"
stand_in_dir="$BENCH_BUILD/bench-a86"
runs=5
batch=5
clean_runs=3
command -v make >/dev/null || { echo "bench_vembro: GNU make is not installed" >&2; exit 1; }
[ -x "$stand_in_dir/A86" ] || { echo "bench_vembro: $stand_in_dir/A86 is not built" >&2; exit 1; }

# A directory of n current sources and modules, all with one stamp, and its Makefile.
setup() {
    local dir=$1 n=$2 i name
    mkdir -p "$dir"
    {
        printf '.PHONY: all\nall:'
        for ((i = 1; i <= n; i++)); do printf ' m%05d.COM' "$i"; done
        printf '\n'
        for ((i = 1; i <= n; i++)); do
            printf -v name 'm%05d' "$i"
            printf '%s.COM: %s.a86\n\tA86 %s.a86 %s.COM\n' "$name" "$name" "$name" "$name"
            printf 'nop\n' >"$dir/$name.a86"
            printf 'module\n' >"$dir/$name.COM"
        done
    } >"$dir/Makefile"
    (cd "$dir" && find . -name 'm*' -print0 | xargs -0 touch -d @1600000000)
}

# The time of one run in microseconds, from a batch of $batch runs back to back
# between two clock reads, so that reading the clock weighs little.
batch_us() {
    local start end b
    start=$(date +%s%N)
    for ((b = 0; b < batch; b++)); do "$@" >/dev/null 2>&1 || true; done
    end=$(date +%s%N)
    echo $(((end - start) / 1000 / batch))
}

# The smaller of the best so far (empty at first) and t.
best_of() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }

# Both tools must agree that nothing is to be done, or the figures mean nothing.
check_current() {
    local dir=$1 n=$2 up
    up=$(cd "$dir" && PATH=/nonexistent "$vembro" '*.a86' 2>&1 | grep -c 'is up to date' || true)
    [ "$up" -eq "$n" ] || { echo "bench_vembro: vembro found $up of $n current" >&2; exit 1; }
    (cd "$dir" && make -q -r -f Makefile) || { echo "bench_vembro: make -q finds work to do" >&2; exit 1; }
}

declare -A v m
base=
for n in 1000 10000; do
    dir="$BENCH_WORK/vembro-$n"
    setup "$dir" "$n"
    check_current "$dir" "$n"
    cd "$dir"
    # Taking turns, so that both tools meet the same load on a shared machine.
    for ((r = 0; r < runs; r++)); do
        v[$n]=$(best_of "${v[$n]:-}" "$(batch_us "$vembro" '*.a86')")
        m[$n]=$(best_of "${m[$n]:-}" "$(batch_us make -q -r -f Makefile)")
        # What starting any process costs in this timing, to see the growth beyond it.
        base=$(best_of "$base" "$(batch_us /bin/true)")
    done
    cd - >/dev/null
done

ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
net_growth() { awk -v a="$1" -v b="$2" -v z="$base" 'BEGIN { printf "%.2f", (a - z) / (b - z) }'; }
# The table of one measure: title, the peer's name, then the names of the arrays that
# hold vembro's and the peer's times by number of sources.
table() {
    local title=$1 peer=$2
    local -n ours=$3 theirs=$4
    echo "$title"
    printf '%-9s %12s %14s %13s\n' sources "vembro ms" "$peer ms" "make/vembro"
    for n in 1000 10000; do
        printf '%-9s %12s %14s %13s\n' "$n" "$(ms "${ours[$n]}")" "$(ms "${theirs[$n]}")" \
            "$(ratio "${theirs[$n]}" "${ours[$n]}")"
    done
    printf 'growth 10000/1000: vembro %sx, %s %sx (linear is 10x)\n' \
        "$(ratio "${ours[10000]}" "${ours[1000]}")" "$peer" "$(ratio "${theirs[10000]}" "${theirs[1000]}")"
}
table "VEMBRO up-to-date check, all modules current (best of $runs batches of $batch runs)" \
    "make -q" v m
printf 'growth beyond a bare process start (%s ms): vembro %sx, make -q %sx\n' "$(ms "$base")" \
    "$(net_growth "${v[10000]}" "${v[1000]}")" "$(net_growth "${m[10000]}" "${m[1000]}")"

# The clean build: the time of one build from no module at all, in microseconds, the
# mean of $1 builds back to back (the modules removed between them, untimed). The
# smaller directory is built 10 times for each build of the larger, so that both
# figures are taken over as long a stretch of a shared machine's load. The stand-in
# writes the module as A86_WRITE tells it (see bench/a86_stand_in.c).
clean_us() {
    local builds=$1 total=0 start end b
    shift
    for ((b = 0; b < builds; b++)); do
        find . -maxdepth 1 -iname '*.COM' -delete
        start=$(date +%s%N)
        PATH="$stand_in_dir:$PATH" "$@" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        total=$((total + end - start))
    done
    echo $((total / 1000 / builds))
}

# Both tools must have written every module (under the name the stand-in gives it, or
# none at all), or the figures mean nothing.
check_built() {
    local n=$1 tool=$2 write=$3 built want=$1 glob='*.COM'
    [ "$write" = other ] && glob='*.Com'
    [ "$write" = none ] && want=0
    built=$(find . -maxdepth 1 -name "$glob" | wc -l)
    [ "$built" -eq "$want" ] || { echo "bench_vembro: $tool built $built of $want modules" >&2; exit 1; }
}

# One clean-build measure: the stand-in's A86_WRITE, then the names of the arrays that
# take vembro's and make's times by number of sources. Both sizes and both tools take
# turns, so that the growth is not a change of load.
clean_build() {
    local write=$1 r n builds
    local -n ours=$2 theirs=$3
    for ((r = 0; r < clean_runs; r++)); do
        for n in 1000 10000; do
            cd "$BENCH_WORK/vembro-$n"
            builds=$((10000 / n))
            ours[$n]=$(best_of "${ours[$n]:-}" "$(A86_WRITE=$write clean_us "$builds" "$vembro" '*.a86')")
            check_built "$n" vembro "$write"
            theirs[$n]=$(best_of "${theirs[$n]:-}" "$(A86_WRITE=$write clean_us "$builds" make -r -f Makefile)")
            check_built "$n" make "$write"
            cd - >/dev/null
        done
    done
}

declare -A cv cm ov om nv nm
clean_build module cv cm
clean_build other ov om
clean_build none nv nm

aims() {
    local -n ours=$1 theirs=$2
    awk -v v1="${ours[1000]}" -v v2="${ours[10000]}" -v m1="${theirs[1000]}" -v m2="${theirs[10000]}" 'BEGIN {
        printf "aims: at least as fast as make -r at both sizes: %s; growth at most 11x: %s\n",
            (v1 <= m1 && v2 <= m2) ? "met" : "missed", (v2 <= 11 * v1) ? "met" : "missed" }'
}
rounds="best of $clean_runs rounds; 1000: mean of 10 builds"
echo
table "VEMBRO clean build, no module present, stand-in A86 ($rounds)" "make -r" cv cm
aims cv cm
echo
table "VEMBRO clean build, A86 writes FOO.Com for FOO.COM ($rounds)" "make -r" ov om
aims ov om
echo
table "VEMBRO clean build, A86 exits 0 and writes no module ($rounds)" "make -r" nv nm
aims nv nm
