#!/usr/bin/env bash
# Peak resident memory of the editor while it edits and searches a 6 GiB sparse
# file, beside a peer that reads one window of the same file (xxd), the median [range]
# of BENCH_RUNS (default 5) sessions, each beside a run of the peer. The editor must
# stay under 6 MiB however large the file, in every session.
set -euo pipefail
: "${BENCH_BUILD:?}" "${BENCH_WORK:?}"
here=$(cd "$(dirname "$0")" && pwd)
source "$here/paired.sh"
runs=${BENCH_RUNS:-5}
file=$BENCH_WORK/six-gib.bin
size=$((6 * 1024 * 1024 * 1024))
marker=QUILLMOR-MEMORY-MARK
rm -f "$file"
truncate -s "$size" "$file"
printf %s "$marker" | dd of="$file" bs=1 seek=$((size - ${#marker})) conv=notrunc status=none

sock=quillmor-bench-$$
tmux_() { tmux -L "$sock" "$@"; }
conf=$BENCH_WORK/tmux.conf
printf 'set -g status off\nset -g escape-time 0\n' > "$conf"
trap 'tmux_ kill-server 2>/dev/null || true; rm -f "$file"' EXIT

wait_for() { # text: waits until the screen shows it (at most two minutes)
    for _ in $(seq 1 1200); do
        tmux_ capture-pane -p | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    echo "memory: the editor never showed '$1'" >&2
    return 1
}

# One session: the editor's peak resident memory in KiB.
session_kib() {
    local pid peak_kib
    tmux_ -f "$conf" new-session -d -x 80 -y 25 "$BENCH_BUILD/quillmor $file"
    wait_for "F5-Load"
    pid=$(pgrep -P "$(tmux_ display -p '#{pane_pid}')" -x quillmor || tmux_ display -p '#{pane_pid}')
    tmux_ send-keys PageDown; tmux_ send-keys -l 'c0ffee'; tmux_ send-keys PageDown
    wait_for "Save patched Sector"
    tmux_ send-keys Escape
    sleep 0.3 # an Esc right before F1's sequence would read as Alt and a key
    tmux_ send-keys F1
    wait_for "Enter Offset/100H:"
    tmux_ send-keys -l '1000000'; tmux_ send-keys Enter # the sector at 4 GiB
    wait_for "100000000║ 00 00" # offsets of nine digits end at column 10
    tmux_ send-keys Tab F2; tmux_ send-keys -l "$marker"; tmux_ send-keys Enter
    wait_for "Found."
    peak_kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status")
    tmux_ send-keys Escape Enter
    tmux_ kill-server 2>/dev/null || true
    echo "$peak_kib"
}

ours=() peer=()
for ((r = 0; r < runs; r++)); do
    ours+=("$(session_kib)")
    peer+=("$( { /usr/bin/time -f %M xxd -s $((size - 256)) -l 256 "$file" > /dev/null; } 2>&1 | tail -1)")
done

echo "Peak resident memory while editing and searching a 6 GiB file (median [range] of $runs)"
printf '%-40s %-22s %s\n' "program" "peak MiB" "vs xxd window"
printf '%-40s %-22s %s\n' "quillmor (page, edit, F1, search 6 GiB)" "$(figure "%.1f" "x / 1024" "${ours[@]}")" \
    "$(ratio_figure "${ours[@]}" -- "${peer[@]}")"
printf '%-40s %-22s %s\n' "xxd -s -l 256 (one window)" "$(figure "%.1f" "x / 1024" "${peer[@]}")" "1"
read -r _ _ most_kib <<<"$(stats "${ours[@]}")"
if [ "$most_kib" -ge $((6 * 1024)) ]; then
    echo "memory: the editor's peak of ${most_kib} KiB is over 6 MiB" >&2
    exit 1
fi
