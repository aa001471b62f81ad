#!/usr/bin/env bash
# Recording CPU cost: process CPU time (user + system) per second of media of the program recording the
# built-in 1080i 29.97 test pattern and tone with the writer's default configuration (AVI, x264enc
# ultrafast/zerolatency, 16-bit PCM), against gst-launch-1.0 running the same source into the same
# encoder, muxer and file. Both write the same number of seconds of media. Prints the ratio
# program / gst-launch, and whether either fell behind real time (dropped frames show as fewer frames).
#
# Usage: bench/record_cpu.sh [path/to/record_cpu_bench] [seconds]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${1:-${VARNEL_BUILD:-$root/build}/bench/record_cpu_bench}"
seconds="${2:-20}"
[ -x "$bench" ] || { echo "No record_cpu_bench at $bench; build it or pass its path." >&2; exit 2; }
command -v gst-launch-1.0 >/dev/null || { echo "gst-launch-1.0 is needed (gstreamer1.0-tools)." >&2; exit 2; }
command -v ffprobe >/dev/null || { echo "ffprobe is needed (ffmpeg)." >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (package time)." >&2; exit 2; }

frames=$(( seconds * 30000 / 1001 ))
buffers=$(( seconds * 50 ))
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The program's built-in source (SMPTE bars in UYVY with the running time burned in; the 1 kHz tone
# with its level meter) into the writer's default chain.
reference=(gst-launch-1.0 -q -e
    videotestsrc is-live=true pattern=smpte num-buffers="$frames"
    ! video/x-raw,format=UYVY,width=1920,height=1080,framerate=30000/1001,pixel-aspect-ratio=1/1
    ! timeoverlay time-mode=running-time valignment=bottom halignment=center font-desc="Monospace 36"
    ! videoconvert ! video/x-raw,format=I420
    ! x264enc speed-preset=ultrafast tune=zerolatency key-int-max=30 bitrate=8000 ! h264parse
    ! avimux name=mux ! filesink location="$work/reference.avi"
    audiotestsrc is-live=true freq=1000 volume=0.1 samplesperbuffer=960 num-buffers="$buffers"
    ! audio/x-raw,format=S16LE,rate=48000,channels=2 ! level interval=40000000
    ! audioconvert ! audio/x-raw,format=S16LE ! mux.)

cpu_of() {  # runs a command under /usr/bin/time; prints user+system seconds
    /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    awk '{ printf "%.3f", $1 + $2 }' "$work/time"
}
packets() {  # video codec and packets ffprobe reads
    ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=codec_name,nb_read_packets \
        -of csv=p=0 "$1"
}
media_seconds() {  # duration of the file as ffprobe reads it
    ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"
}

echo "Media: ${seconds} s of 1080i 29.97 test pattern + tone (${frames} frames); default recording configuration"
program=$(cpu_of "$bench" "$seconds" "$work/program.avi")
grep -h "writer wrote" "$work/err" || true
program_media=$(media_seconds "$work/program.avi")
echo "program file:    $(packets "$work/program.avi"), ${program_media} s"
reference_cpu=$(cpu_of "${reference[@]}")
reference_media=$(media_seconds "$work/reference.avi")
echo "reference file:  $(packets "$work/reference.avi"), ${reference_media} s"
# Per second of media each one wrote: the program stops on its duration reading and writes a little more.
awk -v p="$program" -v r="$reference_cpu" -v pm="$program_media" -v rm="$reference_media" 'BEGIN {
    printf "program:    %.3f s CPU, %.3f s CPU per media second\n", p, p / pm
    printf "gst-launch: %.3f s CPU, %.3f s CPU per media second\n", r, r / rm
    printf "ratio program/gst-launch (per media second): %.2f\n", (p / pm) / (r / rm)
}'
