#!/usr/bin/env bash
# Network output: cost and delay.
#  - CPU per media second of the renderer's "UDP MPEG-TS" output of the live source (the built-in
#    1080i 29.97 test pattern and tone, H.264 + AAC in MPEG-TS to 127.0.0.1) against gst-launch-1.0
#    running the same source through the same conversion, encoders and muxer into the same socket.
#    Each side runs `runs` times, alternating; the least CPU of each is compared (target: at most 1.2).
#  - The glass-to-glass delay of the stream: from a change of the player's picture (colour bars to
#    black and back) to the first picture a receiver on this machine decodes that shows it, in frames.
#
# Usage: bench/output.sh [path/to/output_bench] [seconds] [runs] [flips]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${1:-${VARNEL_BUILD:-$root/build}/bench/output_bench}"
seconds="${2:-20}"
runs="${3:-2}"
flips="${4:-20}"
[ -x "$bench" ] || { echo "No output_bench at $bench; build it or pass its path." >&2; exit 2; }
command -v gst-launch-1.0 >/dev/null || { echo "gst-launch-1.0 is needed (gstreamer1.0-tools)." >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (package time)." >&2; exit 2; }

port=$(( 20000 + RANDOM % 20000 ))
frames=$(( seconds * 30000 / 1001 ))
buffers=$(( seconds * 50 ))
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"

reference=(gst-launch-1.0 -q -e
    videotestsrc is-live=true pattern=smpte num-buffers="$frames"
    ! video/x-raw,format=UYVY,width=1920,height=1080,framerate=30000/1001,pixel-aspect-ratio=1/1
    ! timeoverlay time-mode=running-time valignment=bottom halignment=center font-desc="Monospace 36"
    ! videoconvert ! videoscale add-borders=true ! videorate
    ! video/x-raw,format=I420,width=1920,height=1080,framerate=30000/1001,pixel-aspect-ratio=1/1
    ! queue max-size-buffers=3 max-size-bytes=0 max-size-time=0 leaky=downstream
    ! x264enc tune=zerolatency speed-preset=ultrafast bitrate=4350 key-int-max=30 ! h264parse config-interval=-1
    ! mpegtsmux name=mux alignment=7 ! udpsink host=127.0.0.1 port="$port" sync=false async=false
    audiotestsrc is-live=true freq=1000 volume=0.1 samplesperbuffer=960 num-buffers="$buffers"
    ! audio/x-raw,format=S16LE,rate=48000,channels=2 ! audioconvert ! audioresample
    ! audio/x-raw,rate=48000,channels=2 ! queue ! avenc_aac bitrate=128000 ! aacparse ! mux.)

cpu_of() {  # runs a command under /usr/bin/time; prints user+system seconds
    /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    awk '{ printf "%.3f", $1 + $2 }' "$work/time"
}

echo "Media: ${seconds} s of 1080i 29.97 test pattern + tone to UDP MPEG-TS (H.264 + AAC); ${runs} runs each"
best_program=""
best_reference=""
for run in $(seq 1 "$runs"); do
    p=$(cpu_of "$bench" cpu "$seconds" "$port")
    grep -h "^output:" "$work/err" || true
    r=$(cpu_of "${reference[@]}")
    read -r pp rr < <(awk -v p="$p" -v r="$r" -v s="$seconds" 'BEGIN { printf "%.4f %.4f\n", p / s, r / s }')
    echo "run $run CPU per media second: program $pp, gst-launch $rr"
    best_program=$(awk -v a="${best_program:-$pp}" -v b="$pp" 'BEGIN { print (b < a ? b : a) }')
    best_reference=$(awk -v a="${best_reference:-$rr}" -v b="$rr" 'BEGIN { print (b < a ? b : a) }')
done
awk -v p="$best_program" -v r="$best_reference" 'BEGIN {
    printf "least CPU per media second: program %.3f s, gst-launch %.3f s\n", p, r
    printf "ratio program/gst-launch (per media second): %.2f (target: at most 1.2)\n", p / r
}'
echo "Glass-to-glass delay of the stream output (player picture change to decoded picture, ${flips} changes):"
"$bench" delay "$flips" "$port"
