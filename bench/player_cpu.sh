#!/usr/bin/env bash
# Player CPU cost: process CPU time (user + system) of the clip player playing a 1080p H.264 + AAC file
# to its end at the house output format (1080i 29.97; 4:2:0 material stays I420, the layout the player
# hands out for it) into one 611x351 preview, against
# gst-launch-1.0 decoding the same file into the same rate change, scaling, conversion and preview
# scaling, with the same level meter, into fakesinks that keep real time. Prints the ratio
# program / gst-launch (target: at most 1.2).
#
# Then the seek latency, in frames at 29.97 (target: at most 3), from a bar change to the preview:
# while playing and while paused; for exact seeks (arrow keys, clicks: the first new picture is the
# exact frame) and for scrubs (the bar dragged with the mouse: the nearest key frame first, then the
# exact frame once the bar holds still). The clip carries its frame number as a row of boxes across
# the top, which tells every picture apart. It runs on the same file (2 s keyframe distance and three
# B-frames between the others, as long-GOP camera and broadcast files have them; an exact seek decodes
# from the key frame before, up to 49 frames) and on an all-keyframe copy, which leaves the player's
# own share.
#
# Usage: bench/player_cpu.sh [path/to/player_cpu_bench] [seconds]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${1:-${VARNEL_BUILD:-$root/build}/bench/player_cpu_bench}"
seconds="${2:-20}"
[ -x "$bench" ] || { echo "No player_cpu_bench at $bench; build it or pass its path." >&2; exit 2; }
for tool in gst-launch-1.0 ffmpeg; do
    command -v "$tool" >/dev/null || { echo "$tool is needed." >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (package time)." >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
clip="$work/clip.mp4"
intra="$work/intra.mp4"
# The frame number, lowest bit on the left: a black strip over the top fifth, a white box per set bit.
marked="testsrc2=size=1920x1080:rate=25:duration=$seconds,drawbox=x=0:y=0:w=1920:h=216:color=black:t=fill"
for bit in 0 1 2 3 4 5 6 7 8 9; do
    marked+=",drawbox=x=$((bit * 192)):y=0:w=192:h=216:color=white:t=fill:enable='mod(floor(n/$((1 << bit))),2)'"
done
ffmpeg -v error -nostdin -y -f lavfi -i "$marked" \
    -f lavfi -i "sine=frequency=1000:sample_rate=48000:duration=$seconds" \
    -c:v libx264 -preset veryfast -g 50 -bf 3 -x264-params b-adapt=0 -pix_fmt yuv420p -c:a aac -shortest "$clip"
ffmpeg -v error -nostdin -y -i "$clip" -c:v libx264 -preset veryfast -g 1 -pix_fmt yuv420p -c:a copy "$intra"

reference=(gst-launch-1.0 -q
    uridecodebin uri="file://$clip" name=d
    d. ! queue ! videorate ! videoscale add-borders=true ! videoconvert
    ! video/x-raw,format=I420,width=1920,height=1080,framerate=30000/1001,pixel-aspect-ratio=1/1
    ! videoconvert ! videoscale ! video/x-raw,format=BGRx,width=611,height=351,pixel-aspect-ratio=1/1
    ! fakesink sync=true
    d. ! queue ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000,channels=2
    ! level interval=40000000 ! fakesink sync=true)

cpu_of() {  # runs a command under /usr/bin/time; prints user+system seconds
    /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    awk '{ printf "%.3f", $1 + $2 }' "$work/time"
}

echo "Media: ${seconds} s of 1080p25 H.264 + AAC, delivered as 1080i 29.97 I420; preview 611x351"
program=$(cpu_of "$bench" "$clip")
grep -h "frames" "$work/err" || true
reference_cpu=$(cpu_of "${reference[@]}")
awk -v p="$program" -v r="$reference_cpu" -v s="$seconds" 'BEGIN {
    printf "program:    %.3f s CPU, %.3f s CPU per media second\n", p, p / s
    printf "gst-launch: %.3f s CPU, %.3f s CPU per media second\n", r, r / s
    printf "ratio program/gst-launch: %.2f\n", p / r
}'

echo "Seek latency from a bar change to the preview, in frames at 29.97 (target: at most 3), over 12 seeks:"
echo "  2 s keyframe distance:"
"$bench" --seek "$clip" 2>"$work/err" | sed 's/^/    /' || { cat "$work/err" >&2; exit 1; }
echo "  every frame a keyframe:"
"$bench" --seek "$intra" 2>"$work/err" | sed 's/^/    /' || { cat "$work/err" >&2; exit 1; }
