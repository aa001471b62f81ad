#!/usr/bin/env bash
# Time-delay buffer: memory and CPU while the buffer fills.
#
# The program runs the built-in 1080i 29.97 test pattern and tone with the delay buffer on (quality
# 100, 100M in memory, the ring file in a temporary folder) and no consumer, for `minutes` of media
# (20 by default). Against it, gst-launch-1.0 runs the same source (SMPTE bars in UYVY, the running
# time burned in) through the same intra codec at the same quality (jpegenc quality=100) into a file,
# for the same media length. Prints:
#  - the program's resident memory every 10 s of media and its peak, against the memory size plus
#    50 MB (target: the peak stays within it); beside it the peak of the same program with the buffer
#    off (the baseline, over a shorter run: it levels off within seconds) and the buffer's own growth
#    above that baseline, against the memory size;
#  - CPU (user + system) per media second of both, and the ratio program / gst-launch (target: at most
#    1.3). The program also captures the tone and writes the ring; the reference only compresses.
#    Beside it the pictures the program compressed: on a machine too loaded for the compressor to keep
#    up with every frame, the figure per media second flatters the program, and the one per picture
#    charges it the capture of the frames it let go; the fair one then is the buffer's own CPU per
#    picture (the program less its buffer-off baseline) carried over to every frame.
#
# Usage: bench/delay.sh [path/to/delay_bench] [minutes] [quality]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${1:-${VARNEL_BUILD:-$root/build}/bench/delay_bench}"
minutes="${2:-20}"
quality="${3:-100}"
memory_mb=100
[ -x "$bench" ] || { echo "No delay_bench at $bench; build it or pass its path." >&2; exit 2; }
command -v gst-launch-1.0 >/dev/null || { echo "gst-launch-1.0 is needed (gstreamer1.0-tools)." >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (package time)." >&2; exit 2; }

seconds=$(awk -v m="$minutes" 'BEGIN { printf "%d", m * 60 }')
frames=$(( seconds * 30000 / 1001 ))
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

echo "Media: ${seconds} s of 1080i 29.97 test pattern + tone (${frames} frames); delay buffer quality ${quality}, ${memory_mb}M in memory"

/usr/bin/time -f "%U %S %M" -o "$work/program.time" "$bench" "$seconds" "$work" "$quality" "${memory_mb}M" 2>"$work/program.err" \
    || { cat "$work/program.err" >&2; exit 1; }
grep -E "^(at|delay:)" "$work/program.err"

baseline_seconds=$(( seconds < 30 ? seconds : 30 ))
/usr/bin/time -f "%U %S %M" -o "$work/baseline.time" "$bench" "$baseline_seconds" "$work" "$quality" off 2>"$work/baseline.err" \
    || { cat "$work/baseline.err" >&2; exit 1; }

/usr/bin/time -f "%U %S %M" -o "$work/reference.time" gst-launch-1.0 -q -e \
    videotestsrc is-live=true pattern=smpte num-buffers="$frames" \
    ! video/x-raw,format=UYVY,width=1920,height=1080,framerate=30000/1001,pixel-aspect-ratio=1/1 \
    ! timeoverlay time-mode=running-time valignment=bottom halignment=center font-desc="Monospace 36" \
    ! jpegenc quality="$quality" ! filesink location="$work/reference.mjpeg" >/dev/null

# The pictures the buffer compressed: on a machine too loaded for the compressor to keep up with the
# source, fewer than the frames captured, and the reference (which compresses every frame, late if it
# must) does more work per media second; the CPU per picture compressed then compares like with like.
compressed=$(sed -n 's/^delay: captured [0-9]* frames, compressed \([0-9]*\) pictures.*/\1/p' "$work/program.err")
awk -v s="$seconds" -v mem="$memory_mb" -v frames="$frames" -v compressed="${compressed:-0}" -v bsec="$baseline_seconds" '
    FNR == 1 && NR == 1 { pu = $1; ps = $2; pm = $3 / 1024 }
    FNR == 1 && NR == 2 { ru = $1; rs = $2; rm = $3 / 1024 }
    FNR == 1 && NR == 3 { bu = $1; bs = $2; bm = $3 / 1024 }
    END {
        p = (pu + ps) / s; r = (ru + rs) / s
        printf "peak resident memory: program %.1f MB (target: at most %d MB = memory size + 50 MB); gst-launch %.1f MB\n", pm, mem + 50, rm
        printf "baseline (buffer off) %.1f MB; the buffer'"'"'s own growth %.1f MB (memory size %d MB)\n", bm, pm - bm, mem
        printf "CPU per media second: program %.3f s, gst-launch %.3f s\n", p, r
        printf "ratio program/gst-launch (per media second): %.2f (target: at most 1.3)\n", p / r
        if (compressed > 0) {
            pp = (pu + ps) / compressed; rp = (ru + rs) / frames
            printf "pictures compressed: program %d of %d frames (%.1f%%), gst-launch %d\n", compressed, frames, 100 * compressed / frames, frames
            printf "CPU per picture compressed: program %.2f ms, gst-launch %.2f ms; ratio %.2f\n", 1000 * pp, 1000 * rp, pp / rp
            # What the buffer itself costs per picture (the program less its buffer-off baseline), and what the
            # program would take per media second with every frame compressed.
            b = (bu + bs) / bsec; own = (pu + ps - b * s) / compressed; full = b + own * frames / s
            printf "the buffer'"'"'s own CPU per picture %.2f ms (over a baseline of %.3f s per media second); with every frame compressed the program would take %.3f s per media second: ratio %.2f\n", 1000 * own, b, full, full / r
        }
    }' "$work/program.time" "$work/reference.time" "$work/baseline.time"
