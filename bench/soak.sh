#!/usr/bin/env bash
# A day at the desk, shortened: the main window (offscreen) idle with both previews running, then
# through REC/STOP cycles, exports of the latest recording and the network output switched on and
# off, its resident memory and open descriptors sampled at a fixed period (soak_bench). Against it,
# gst-launch-1.0 runs the same built-in sources (small picture, tone) into fakesinks for as long as
# the idle phase, sampled the same way: its growth is what GStreamer itself settles into. Prints each
# phase's growth after the settling time and its slope, and the reference's; and after each sequence,
# once the window has rested idle, the memory it keeps against its idle size one minute after start,
# with the allocator's heap in use and the free memory it holds.
# Targets: no growth beyond 20 MB after the first five minutes, idle and cycling; after any sequence,
# the idle program within 50 MB of its idle size one minute after start.
# SOAK_FORMAT=default runs the desk at its own format (full-size pictures) instead of the small one.
#
# Usage: bench/soak.sh [idle minutes] [cycles] [seconds per recording] [sample seconds] [settle minutes]
#                      [exports] [outputs] [seconds per output] [rest seconds]
#   defaults 30 50 10 60 5 30 5 20 60; a short run: bench/soak.sh 1.1 10 3 10 1 5 3 10 60
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${VARNEL_BUILD:-$root/build}/bench/soak_bench"
idle="${1:-30}"
cycles="${2:-50}"
record="${3:-10}"
sample="${4:-60}"
settle="${5:-5}"
exports="${6:-30}"
outputs="${7:-5}"
output_seconds="${8:-20}"
rest="${9:-60}"
[ -x "$bench" ] || { echo "No soak_bench at $bench; build it (cmake --build build --target soak_bench)." >&2; exit 2; }
command -v gst-launch-1.0 >/dev/null || { echo "gst-launch-1.0 is needed (gstreamer1.0-tools)." >&2; exit 2; }

# The reference runs beside the program's idle phase, so both see the same machine and the whole run
# takes the idle time once.
echo "== reference: gst-launch-1.0 on the same sources for ${idle} min, beside the program"
gst-launch-1.0 -q videotestsrc is-live=true pattern=smpte ! video/x-raw,width=320,height=240,framerate=30000/1001 \
    ! timeoverlay ! videoconvert ! videoscale ! video/x-raw,format=BGRx,width=611,height=351 ! fakesink \
    audiotestsrc is-live=true ! audio/x-raw,rate=48000,channels=2 ! level ! fakesink >/dev/null 2>&1 &
ref=$!
samples="$(mktemp)"
trap 'kill $ref 2>/dev/null || true; rm -f "$samples"' EXIT
total=$(awk -v m="$idle" -v s="$sample" 'BEGIN { printf "%d", m * 60 / s }')
(
    for i in $(seq 0 "$total"); do
        awk '/VmRSS/ { print $2 }' "/proc/$ref/status" >>"$samples"
        [ "$i" -lt "$total" ] && sleep "$sample"
    done
    kill "$ref" 2>/dev/null || true
) &
sampler=$!

echo "== program: idle ${idle} min, ${cycles} cycles of ${record} s, ${exports} exports, ${outputs} network" \
    "outputs of ${output_seconds} s, ${rest} s idle after each sequence, a sample every ${sample} s"
"$bench" "$idle" "$cycles" "$record" "$sample" "$settle" "$exports" "$outputs" "$output_seconds" "$rest" |
    tee /dev/stderr | grep -E '^(phase|recordings|exports|memory)' || true

wait "$sampler" || true
settle_at=$(awk -v m="$settle" -v s="$sample" 'BEGIN { printf "%d", m * 60 / s }')
awk -v at="$settle_at" '
    NR == 1 { first = $1 } NR == at + 1 { settled = $1 } { last = $1 }
    END {
        if (settled == "") settled = first
        printf "reference: rss %.1f -> %.1f MB (growth after settling: %.1f MB)\n", first/1024, last/1024, (last-settled)/1024
    }' "$samples"
