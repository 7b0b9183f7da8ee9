#!/usr/bin/env bash
# VEMBRO against GNU make, in the same run, over N sources in one directory and an
# equivalent Makefile with one rule per module:
# - the up-to-date check, every module current, against make -q -r;
# - a clean build, no module there, against make -r, both running the same compiled
#   stand-in A86 (bench/a86_stand_in.c), which writes the module named last; again
#   with the module written in another case of its name, and with none written.
# - the clean build with up to 8 A86 runs at once, vembro --jobs 8 against make -r -j8,
#   at 1,000, 2,000 and 10,000 sources.
# Prints the median [range] of BENCH_RUNS (default 5) runs of each, the tools and the
# sizes taking turns, the ratio make/vembro of each pair of runs, and how each grows
# from 1,000 to 10,000 sources, the clean builds too (BENCH_VEMBRO_CLEAN sets the smaller
# size, the larger is ten times it). BENCH_VEMBRO_PARTS picks the measures, any of
# "check clean jobs" (all three unless set).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paired.sh"
vembro="$BENCH_BUILD/vembro"
stand_in_dir="$BENCH_BUILD/bench-a86"
runs=${BENCH_RUNS:-5}
batch=5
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

# Both tools must agree that nothing is to be done, or the figures mean nothing.
check_current() {
    local dir=$1 n=$2 up
    up=$(cd "$dir" && PATH=/nonexistent "$vembro" '*.a86' 2>&1 | grep -c 'is up to date' || true)
    [ "$up" -eq "$n" ] || { echo "bench_vembro: vembro found $up of $n current" >&2; exit 1; }
    (cd "$dir" && make -q -r -f Makefile) || { echo "bench_vembro: make -q finds work to do" >&2; exit 1; }
}

# Times in microseconds by number of sources, "t1 t2 ..." in the order of the runs.
declare -A v m
bases=()
few=1000 many=10000 # the sizes the tables and growths compare
parts=" ${BENCH_VEMBRO_PARTS:-check clean jobs} "
part() { [[ $parts == *" $1 "* ]]; }
part check && for n in $few $many; do
    dir="$BENCH_WORK/vembro-$n"
    setup "$dir" "$n"
    check_current "$dir" "$n"
    cd "$dir"
    # Taking turns, so that both tools meet the same load on a shared machine.
    for ((r = 0; r < runs; r++)); do
        v[$n]+="$(batch_us "$vembro" '*.a86') "
        m[$n]+="$(batch_us make -q -r -f Makefile) "
        # What starting any process costs in this timing, to see the growth beyond it.
        bases+=("$(batch_us /bin/true)")
    done
    cd - >/dev/null
done

bases+=("$(batch_us /bin/true)") # so that a run without the check still has a base
read -r base _ <<<"$(stats "${bases[@]}")"
base=$(printf %.0f "$base") # a median of an even count may end in .5
ms() { figure "%.1f" "x / 1000" "$@"; }
# The growth many/few of each run, "median [min-max]"; with "net", beyond a bare
# process start.
growth() { # net|all "big times" "small times"
    local big small z=0 i r=()
    read -ra big <<<"$2"
    read -ra small <<<"$3"
    [ "$1" = net ] && z=$base
    for i in "${!big[@]}"; do r+=("$((big[i] - z))"); done
    for i in "${!small[@]}"; do small[i]=$((small[i] - z)); done
    ratio_figure "${r[@]}" -- "${small[@]}"
}
# The table of one measure: title, the peer's name, then the names of the arrays that
# hold vembro's and the peer's times by number of sources.
table() {
    local title=$1 peer=$2 our_times peer_times
    local -n ours=$3 theirs=$4
    echo "$title"
    printf '%-9s %-22s %-22s %s\n' sources "vembro ms" "$peer ms" "make/vembro"
    for n in $few $many; do
        read -ra our_times <<<"${ours[$n]}"
        read -ra peer_times <<<"${theirs[$n]}"
        printf '%-9s %-22s %-22s %s\n' "$n" "$(ms "${our_times[@]}")" "$(ms "${peer_times[@]}")" \
            "$(ratio_figure "${peer_times[@]}" -- "${our_times[@]}")"
    done
    printf 'growth %s/%s: vembro %s, %s %s (linear is %sx)\n' "$many" "$few" \
        "$(growth all "${ours[$many]}" "${ours[$few]}")" "$peer" \
        "$(growth all "${theirs[$many]}" "${theirs[$few]}")" $((many / few))
}
if part check; then
    table "VEMBRO up-to-date check, all modules current (median [range] of $runs batches of $batch runs)" \
        "make -q" v m
    printf 'growth beyond a bare process start (%s ms): vembro %s, make -q %s\n' \
        "$(awk -v us="$base" 'BEGIN { printf "%.1f", us / 1000 }')" \
        "$(growth net "${v[$many]}" "${v[$few]}")" "$(growth net "${m[$many]}" "${m[$few]}")"
fi

# The clean build: the time of one build from no module at all, in microseconds, the
# mean of $1 builds back to back (the modules removed between them, untimed). The
# smaller directory is built 3 times for each build of the larger, so that its figure is
# taken over a longer stretch of a shared machine's load than one build would be. The stand-in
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
    for ((r = 0; r < runs; r++)); do
        for n in $few $many; do
            cd "$BENCH_WORK/vembro-$n"
            builds=$((n == few ? 3 : 1))
            ours[$n]+="$(A86_WRITE=$write clean_us "$builds" "$vembro" '*.a86') "
            check_built "$n" vembro "$write"
            theirs[$n]+="$(A86_WRITE=$write clean_us "$builds" make -r -f Makefile) "
            check_built "$n" make "$write"
            cd - >/dev/null
        done
    done
}

few=${BENCH_VEMBRO_CLEAN:-1000} many=$((10 * few))
for n in $few $many; do setup "$BENCH_WORK/vembro-$n" "$n"; done
declare -A cv cm ov om nv nm
if part clean; then
    clean_build module cv cm
    clean_build other ov om
    clean_build none nv nm
fi

# The aims, from the medians of the paired runs: make's time over ours at least 1 at
# both sizes, and our growth at most a tenth over linear.
aims() {
    local -n ours=$1 theirs=$2
    local speed_few speed_many grown
    speed_few=$(ratio_figure ${theirs[$few]} -- ${ours[$few]})
    speed_many=$(ratio_figure ${theirs[$many]} -- ${ours[$many]})
    grown=$(growth all "${ours[$many]}" "${ours[$few]}")
    awk -v a="${speed_few%%x*}" -v b="${speed_many%%x*}" -v g="${grown%%x*}" -v ratio=$((many / few)) 'BEGIN {
        printf "aims: at least as fast as make -r at both sizes: %s; growth at most %sx: %s\n",
            (a >= 1 && b >= 1) ? "met" : "missed", 1.1 * ratio, (g <= 1.1 * ratio) ? "met" : "missed" }'
}
rounds="median [range] of $runs rounds; $few: mean of 3 builds"
if part clean; then
    echo
    table "VEMBRO clean build, no module present, stand-in A86 ($rounds)" "make -r" cv cm
    aims cv cm
    echo
    table "VEMBRO clean build, A86 writes FOO.Com for FOO.COM ($rounds)" "make -r" ov om
    aims ov om
    echo
    table "VEMBRO clean build, A86 exits 0 and writes no module ($rounds)" "make -r" nv nm
    aims nv nm
fi

# The clean build with up to 8 A86 runs at once: vembro --jobs 8 against make -r -j8, the
# same stand-in, at the smaller size, twice it (the aim's size) and the larger. The sizes
# and the tools take turns; the smaller two are built 3 times a round (see clean_us).
part jobs || exit 0
mid=$((2 * few))
setup "$BENCH_WORK/vembro-$mid" "$mid"
declare -A jv jm
for ((r = 0; r < runs; r++)); do
    for n in $few $mid $many; do
        cd "$BENCH_WORK/vembro-$n"
        builds=$((n == many ? 1 : 3))
        jv[$n]+="$(A86_WRITE=module clean_us "$builds" "$vembro" --jobs 8 '*.a86') "
        check_built "$n" "vembro --jobs 8" module
        jm[$n]+="$(A86_WRITE=module clean_us "$builds" make -r -j8 -f Makefile) "
        check_built "$n" "make -j8" module
        cd - >/dev/null
    done
done
echo
echo "VEMBRO --jobs 8 clean build, stand-in A86, against make -r -j8 (median [range] of $runs rounds; $few and $mid: mean of 3 builds)"
printf '%-9s %-22s %-22s %-22s %s\n' sources "vembro --jobs 8 ms" "make -j8 ms" "vembro/make" "make/vembro"
for n in $few $mid $many; do
    read -ra our_times <<<"${jv[$n]}"
    read -ra peer_times <<<"${jm[$n]}"
    printf '%-9s %-22s %-22s %-22s %s\n' "$n" "$(ms "${our_times[@]}")" "$(ms "${peer_times[@]}")" \
        "$(ratio_figure "${our_times[@]}" -- "${peer_times[@]}")" \
        "$(ratio_figure "${peer_times[@]}" -- "${our_times[@]}")"
done
printf 'growth %s/%s: vembro --jobs 8 %s, make -j8 %s (linear is %sx)\n' "$many" "$few" \
    "$(growth all "${jv[$many]}" "${jv[$few]}")" "$(growth all "${jm[$many]}" "${jm[$few]}")" \
    $((many / few))
# The aims: at the middle size at most 1.1 times make -j8's time, and the growth at most a
# tenth over linear.
slower=$(ratio_figure ${jv[$mid]} -- ${jm[$mid]})
grown=$(growth all "${jv[$many]}" "${jv[$few]}")
awk -v s="${slower%%x*}" -v g="${grown%%x*}" -v n="$mid" -v ratio=$((many / few)) 'BEGIN {
    printf "aims: at %d sources at most 1.1x the time of make -r -j8: %s; growth at most %sx: %s\n",
        n, (s <= 1.1) ? "met" : "missed", 1.1 * ratio, (g <= 1.1 * ratio) ? "met" : "missed" }'
