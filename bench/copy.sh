#!/usr/bin/env bash
# Copy speed and window responsiveness: a file of random data (2 GiB by default) copied by the
# storage page's copy (bench/copy_bench, the page offscreen) and by `cp`, alternately, on the same
# disk. The program's copy flushes the data to the disk before it puts the file in place, so `cp`
# is timed twice: alone, and followed by `sync` of the copy, the same guarantee. Prints throughputs,
# the ratios program / cp (target: at least 0.95) and the longest stall of the window's event loop
# during the copy (target: at most 50 ms).
#
# Usage: bench/copy.sh [path/to/copy_bench] [size in MiB] [runs]
# VARNEL_BENCH_DIR chooses the disk (default /var/tmp).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${1:-${VARNEL_BUILD:-$root/build}/bench/copy_bench}"
size_mib="${2:-2048}"
runs="${3:-3}"
[ -x "$bench" ] || { echo "No copy_bench at $bench; build it or pass its path." >&2; exit 2; }

work="$(mktemp -d "${VARNEL_BENCH_DIR:-/var/tmp}/varnel-copy.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/storage" "$work/program" "$work/cp" "$work/config"
# The bench stores its destination setting in a settings folder of its own.
export XDG_CONFIG_HOME="$work/config"
src="$work/storage/clip.mxf"
head -c $((size_mib << 20)) /dev/urandom >"$src"
sync
echo "File: $size_mib MiB of random data on $(df --output=fstype "$work" | tail -1 | tr -d ' ')"

now() { date +%s%N; }
program_ns=() cp_ns=() cpsync_ns=() gaps=() idle_gaps=() gap_at=()
for ((i = 0; i < runs; i++)); do
    rm -f "$work/program/clip.mxf" "$work/cp/clip.mxf"; sync
    out="$("$bench" "$src" "$work/program")"
    program_ns+=("$(awk '/^seconds/ {printf "%.0f", $2 * 1e9}' <<<"$out")")
    gaps+=("$(awk '/^longest_loop_gap_ms/ {print $2}' <<<"$out")")
    idle_gaps+=("$(awk '/^idle_longest_loop_gap_ms/ {print $2}' <<<"$out")")
    gap_at+=("$(awk '/^longest_gap_ends_at_ms/ {print $2}' <<<"$out")")
    cmp -s "$src" "$work/program/clip.mxf" || { echo "the program's copy differs from the source" >&2; exit 1; }

    rm -f "$work/program/clip.mxf"; sync
    t0=$(now); cp "$src" "$work/cp/clip.mxf"; t1=$(now); sync "$work/cp/clip.mxf"; t2=$(now)
    cp_ns+=("$((t1 - t0))")
    cpsync_ns+=("$((t2 - t0))")
done

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
p=$(median "${program_ns[@]}")
c=$(median "${cp_ns[@]}")
cs=$(median "${cpsync_ns[@]}")
g=$(printf '%s\n' "${gaps[@]}" | sort -n | tail -1)
ig=$(printf '%s\n' "${idle_gaps[@]}" | sort -n | tail -1)
echo "longest event-loop gaps per run (ms): ${gaps[*]}; ended at (ms after the click): ${gap_at[*]}"
awk -v p="$p" -v c="$c" -v cs="$cs" -v g="$g" -v ig="$ig" -v mib="$size_mib" -v n="$runs" 'BEGIN {
    printf "program copy (flushed):  %7.1f MiB/s  (median of %d)\n", mib / (p / 1e9), n
    printf "cp + sync of the copy:   %7.1f MiB/s\n", mib / (cs / 1e9)
    printf "cp alone (page cache):   %7.1f MiB/s\n", mib / (c / 1e9)
    printf "ratio program / (cp + sync): %.2f   (target >= 0.95)\n", cs / p
    printf "ratio program / cp alone:    %.2f\n", c / p
    printf "longest event-loop stall during the copy: %.1f ms (worst of %d runs; target <= 50 ms)\n", g, n
    printf "longest event-loop stall with nothing to copy, same process, 1 s before: %.1f ms\n", ig
}'
