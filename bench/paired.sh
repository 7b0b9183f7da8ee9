# What the benchmarks share (sourced, not run): the time of one run, and the median and
# range of a figure over paired runs, which take turns with their peer's so that a slow
# moment of the machine falls on both alike.

# The wall time of one run of a command line, in nanoseconds; its output is the
# command's business.
wall_ns() {
    local t0
    t0=$(date +%s%N)
    eval "$1"
    echo $(($(date +%s%N) - t0))
}

# The processor time (user + system, in nanoseconds) and the wall time of one run of a
# command line, as "cpu wall".
cpu_wall_ns() {
    local TIMEFORMAT='%3R %3U %3S' out
    out=$({ time eval "$1" >/dev/null 2>&1; } 2>&1)
    awk -v t="$out" 'BEGIN { split(t, f, " "); printf "%.0f %.0f\n", (f[2] + f[3]) * 1e9, f[1] * 1e9 }'
}

# "median min max" of the numbers given.
stats() {
    printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 }
        END { m = NR % 2 ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; print m, a[1], a[NR] }'
}

# The numbers given, each turned by an awk expression of x (as "bytes * 1000 / x"), as
# "median [min-max]" with the format given for each.
figure() { # format expression numbers...
    local format=$1 expr=$2
    shift 2
    local turned=()
    for x in "$@"; do turned+=("$(awk -v x="$x" "BEGIN { printf \"%.6f\", $expr }")"); done
    read -r m lo hi <<<"$(stats "${turned[@]}")"
    printf "$format [$format-$format]" "$m" "$lo" "$hi"
}

# The ratio a_i / b_i of two lists of equal length given as "a1 a2 ... -- b1 b2 ...", as
# "median [min-max]" with two decimals.
ratio_figure() {
    local a=() b=() seen=0
    for x in "$@"; do
        if [ "$x" = "--" ]; then seen=1; elif [ $seen -eq 0 ]; then a+=("$x"); else b+=("$x"); fi
    done
    local r=()
    for i in "${!a[@]}"; do r+=("$(awk -v p="${a[$i]}" -v q="${b[$i]}" 'BEGIN { printf "%.6f", p / (q > 0 ? q : 1) }')"); done
    read -r m lo hi <<<"$(stats "${r[@]}")"
    printf '%.2fx [%.2f-%.2f]' "$m" "$lo" "$hi"
}

# The processors this benchmark may use, one a line, as the affinity mask gives them.
usable_cpus() {
    local list
    list=$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status)
    local part
    for part in ${list//,/ }; do
        if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
    done
}
