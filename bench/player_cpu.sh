#!/usr/bin/env bash
# Player CPU cost: process CPU time (user + system) of the clip player playing a 1080p H.264 + AAC file
# to its end at the house output format (1080i 29.97, UYVY) into one 611x351 preview, against
# gst-launch-1.0 decoding the same file into the same rate change, scaling, conversion and preview
# scaling, with the same level meter, into fakesinks that keep real time. Prints the ratio
# program / gst-launch (target: at most 1.2).
#
# Then the seek latency: the time from a bar change (a seek into the other half of the clip) to the
# first preview picture from the new place, in frames at 29.97 (target: at most 3), while playing and
# while paused. The clip carries a red mark on its left side in its first half and a blue one in its
# second, which tells the pictures apart. It runs on the same file (2 s keyframe distance, so a seek
# decodes up to 49 frames before the one shown) and on an all-keyframe copy, which leaves the
# player's own share.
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
half=$(awk -v s="$seconds" 'BEGIN { printf "%g", s / 2 }')
marked="testsrc2=size=1920x1080:rate=25:duration=$seconds"
marked+=",drawbox=x=0:y=0:w=384:h=1080:color=red:t=fill:enable='lt(t,$half)'"
marked+=",drawbox=x=0:y=0:w=384:h=1080:color=blue:t=fill:enable='gte(t,$half)'"
ffmpeg -v error -nostdin -y -f lavfi -i "$marked" \
    -f lavfi -i "sine=frequency=1000:sample_rate=48000:duration=$seconds" \
    -c:v libx264 -preset veryfast -g 50 -pix_fmt yuv420p -c:a aac -shortest "$clip"
ffmpeg -v error -nostdin -y -i "$clip" -c:v libx264 -preset veryfast -g 1 -pix_fmt yuv420p -c:a copy "$intra"

reference=(gst-launch-1.0 -q
    uridecodebin uri="file://$clip" name=d
    d. ! queue ! videorate ! videoscale add-borders=true ! videoconvert
    ! video/x-raw,format=UYVY,width=1920,height=1080,framerate=30000/1001,pixel-aspect-ratio=1/1
    ! videoconvert ! videoscale ! video/x-raw,format=BGRx,width=611,height=351,pixel-aspect-ratio=1/1
    ! fakesink sync=true
    d. ! queue ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000,channels=2
    ! level interval=40000000 ! fakesink sync=true)

cpu_of() {  # runs a command under /usr/bin/time; prints user+system seconds
    /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    awk '{ printf "%.3f", $1 + $2 }' "$work/time"
}

echo "Media: ${seconds} s of 1080p25 H.264 + AAC, delivered as 1080i 29.97 UYVY; preview 611x351"
program=$(cpu_of "$bench" "$clip")
grep -h "frames" "$work/err" || true
reference_cpu=$(cpu_of "${reference[@]}")
awk -v p="$program" -v r="$reference_cpu" -v s="$seconds" 'BEGIN {
    printf "program:    %.3f s CPU, %.3f s CPU per media second\n", p, p / s
    printf "gst-launch: %.3f s CPU, %.3f s CPU per media second\n", r, r / s
    printf "ratio program/gst-launch: %.2f\n", p / r
}'

echo "Seek latency, bar change to the new picture in the preview (target: at most 3 frames):"
echo "  2 s keyframe distance:"
"$bench" --seek "$clip" "$half" 2>"$work/err" | sed 's/^/    /' || { cat "$work/err" >&2; exit 1; }
echo "  every frame a keyframe:"
"$bench" --seek "$intra" "$half" 2>"$work/err" | sed 's/^/    /' || { cat "$work/err" >&2; exit 1; }
