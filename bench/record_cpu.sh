#!/usr/bin/env bash
# Recording cost and completeness: the program records the built-in 1080i 29.97 test pattern and tone
# with the writer's default configuration (AVI, x264enc ultrafast/zerolatency, 16-bit PCM) while its
# 611x351 preview runs, for 60 s of media by default. Against it, gst-launch-1.0 runs the same source
# through the same preview scaling and conversion (to the BGRx the preview paints) into a fakesink, and
# through the same encoder, muxer and file. Each side runs `runs` times, alternating, and the least CPU
# per media second of each is compared, so a busy moment of the machine does not decide the ratio.
#
# Prints:
#  - whether every frame captured was written: the writer's frames received from the live source,
#    handed to the encoder, repeated or skipped to keep the frame rate (both 0 when nothing was lost),
#    and the video packets ffprobe counts in the file;
#  - the process CPU time (user + system) per second of media of both, and the ratio program /
#    gst-launch (target: at most 1.15).
#
# Usage: bench/record_cpu.sh [path/to/record_cpu_bench] [seconds] [runs]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${1:-${VARNEL_BUILD:-$root/build}/bench/record_cpu_bench}"
seconds="${2:-60}"
runs="${3:-2}"
[ -x "$bench" ] || { echo "No record_cpu_bench at $bench; build it or pass its path." >&2; exit 2; }
command -v gst-launch-1.0 >/dev/null || { echo "gst-launch-1.0 is needed (gstreamer1.0-tools)." >&2; exit 2; }
command -v ffprobe >/dev/null || { echo "ffprobe is needed (ffmpeg)." >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (package time)." >&2; exit 2; }

frames=$(( seconds * 30000 / 1001 ))
buffers=$(( seconds * 50 ))
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The program's built-in source (SMPTE bars in UYVY with the running time burned in; the 1 kHz tone
# with its level meter), its preview scaling, and the writer's default chain.
reference=(gst-launch-1.0 -q -e
    videotestsrc is-live=true pattern=smpte num-buffers="$frames"
    ! video/x-raw,format=UYVY,width=1920,height=1080,framerate=30000/1001,pixel-aspect-ratio=1/1
    ! timeoverlay time-mode=running-time valignment=bottom halignment=center font-desc="Monospace 36"
    ! tee name=t
    t. ! queue ! videoscale ! videoconvert ! video/x-raw,format=BGRx,width=611,height=351,pixel-aspect-ratio=1/1
    ! fakesink
    t. ! queue ! videoconvert ! video/x-raw,format=I420
    ! x264enc speed-preset=ultrafast tune=zerolatency key-int-max=30 bitrate=8000 ! h264parse
    ! avimux name=mux ! filesink location="$work/reference.avi"
    audiotestsrc is-live=true freq=1000 volume=0.1 samplesperbuffer=960 num-buffers="$buffers"
    ! audio/x-raw,format=S16LE,rate=48000,channels=2 ! level interval=40000000
    ! audioconvert ! audio/x-raw,format=S16LE ! mux.)

cpu_of() {  # runs a command under /usr/bin/time; prints user+system seconds
    /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    awk '{ printf "%.3f", $1 + $2 }' "$work/time"
}
packets() {  # video packets ffprobe reads
    ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 "$1"
}
media_seconds() {  # duration of the file as ffprobe reads it
    ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"
}

echo "Media: ${seconds} s of 1080i 29.97 test pattern + tone (${frames} frames); default recording configuration; preview 611x351; ${runs} runs each"
complete=yes
best_program=""
best_reference=""
for run in $(seq 1 "$runs"); do
    program=$(cpu_of "$bench" "$seconds" "$work/program.avi")
    program_media=$(media_seconds "$work/program.avi")
    program_packets=$(packets "$work/program.avi")
    grep -h "^writer:" "$work/err" || true
    read -r received written repeated skipped < <(sed -n 's/^writer: received \([0-9]*\) written \([0-9]*\) repeated \([0-9]*\) skipped \([0-9]*\).*/\1 \2 \3 \4/p' "$work/err")
    if [ "${received:-x}" = "$written" ] && [ "$written" = "$program_packets" ] && [ "$repeated" = 0 ] && [ "$skipped" = 0 ]; then
        echo "run $run frames: every captured frame written (${received} captured = ${written} encoded = ${program_packets} in the file of ${program_media} s; none repeated or skipped)"
    else
        echo "run $run frames: LOST OR REPEATED (captured ${received:-?}, encoded ${written:-?}, repeated ${repeated:-?}, skipped ${skipped:-?}, in the file ${program_packets})"
        complete=no
    fi
    reference_cpu=$(cpu_of "${reference[@]}")
    reference_media=$(media_seconds "$work/reference.avi")
    read -r p r < <(awk -v p="$program" -v r="$reference_cpu" -v pm="$program_media" -v rm="$reference_media" \
        'BEGIN { printf "%.4f %.4f\n", p / pm, r / rm }')
    echo "run $run CPU per media second: program $p, gst-launch $r ($(packets "$work/reference.avi") packets, ${reference_media} s)"
    best_program=$(awk -v a="${best_program:-$p}" -v b="$p" 'BEGIN { print (b < a ? b : a) }')
    best_reference=$(awk -v a="${best_reference:-$r}" -v b="$r" 'BEGIN { print (b < a ? b : a) }')
done
awk -v p="$best_program" -v r="$best_reference" 'BEGIN {
    printf "least CPU per media second: program %.3f s, gst-launch %.3f s\n", p, r
    printf "ratio program/gst-launch (per media second): %.2f (target: at most 1.15)\n", p / r
}'
[ "$complete" = yes ]
