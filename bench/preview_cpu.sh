#!/usr/bin/env bash
# Live preview CPU cost: process CPU time (user + system) per second of media of the program's live
# source on the 1080i 29.97 test pattern with one 611x351 preview, against gst-launch-1.0 running the
# same test pattern and tone into the same scaling and a fakesink. Both run the same number of seconds
# of live media. Prints the ratio program / gst-launch (target: at most 1.3).
#
# Usage: bench/preview_cpu.sh [path/to/preview_cpu_bench] [seconds]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${1:-${VARNEL_BUILD:-$root/build}/bench/preview_cpu_bench}"
seconds="${2:-20}"
[ -x "$bench" ] || { echo "No preview_cpu_bench at $bench; build it or pass its path." >&2; exit 2; }
command -v gst-launch-1.0 >/dev/null || { echo "gst-launch-1.0 is needed (gstreamer1.0-tools)." >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (package time)." >&2; exit 2; }

frames=$(( seconds * 30000 / 1001 ))
buffers=$(( seconds * 50 ))
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The same source as the program's built-in one: SMPTE bars in UYVY with the running time burned in,
# and the 1 kHz tone with its level meter; the picture scaled to the preview's size.
reference=(gst-launch-1.0 -q
    videotestsrc is-live=true pattern=smpte num-buffers="$frames"
    ! video/x-raw,format=UYVY,width=1920,height=1080,framerate=30000/1001,pixel-aspect-ratio=1/1
    ! timeoverlay time-mode=running-time valignment=bottom halignment=center font-desc="Monospace 36"
    ! videoscale ! video/x-raw,width=611,height=351,pixel-aspect-ratio=1/1 ! fakesink
    audiotestsrc is-live=true freq=1000 volume=0.1 samplesperbuffer=960 num-buffers="$buffers"
    ! audio/x-raw,format=S16LE,rate=48000,channels=2 ! level interval=40000000 ! fakesink)

cpu_of() {  # runs a command under /usr/bin/time; prints user+system seconds
    /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    awk '{ printf "%.3f", $1 + $2 }' "$work/time"
}

echo "Media: ${seconds} s of 1080i 29.97 test pattern + tone; preview 611x351"
program=$(cpu_of "$bench" "$seconds")
grep -h "frames" "$work/err" || true
reference_cpu=$(cpu_of "${reference[@]}")
awk -v p="$program" -v r="$reference_cpu" -v s="$seconds" 'BEGIN {
    printf "program:    %.3f s CPU, %.3f s CPU per media second\n", p, p / s
    printf "gst-launch: %.3f s CPU, %.3f s CPU per media second\n", r, r / s
    printf "ratio program/gst-launch: %.2f (target: at most 1.3)\n", p / r
}'
