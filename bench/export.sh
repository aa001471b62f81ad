#!/usr/bin/env bash
# Export cost: process CPU time (user + system) per second of media of an export of a whole clip (a
# 640x480 30p H.264 + AAC file with a key frame every 2 s and three B-frames between the others), as
# EXPORT makes it (the clip player at VGA 30p feeding a writer in the same format; AVI with x264enc
# ultrafast/zerolatency and 16-bit PCM, the writer's default), against gst-launch-1.0 decoding the
# same file and encoding it with the same encoder and settings into the same container. An export
# plays the segment in real time (the player shows it as it goes), so the reference is paced to the
# clock as well (clocksync after each decoder, where the player's own sinks wait): decoding and
# encoding a picture as it comes costs more per picture than doing them flat out (the threads sleep
# and wake for each one, and the caches go cold), which is the design's cost, not the engine's. The
# same pipeline run flat out is printed too, for reference. Each side runs `runs` times, alternating,
# and the least CPU per media second of each is compared. Also prints
# whether every picture of the segment reached the file (frames received = encoded = packets in the
# file, none repeated or skipped). The program's start-up (the toolkit, the engine's registry and
# device lists) is a fixed cost that a short clip does not hide, so both sides also export a one-second
# clip and the script prints the marginal ratio too: the CPU the extra media seconds cost. Target:
# ratio at most 1.2.
#
# Usage: bench/export.sh [path/to/export_bench] [seconds] [runs]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench="${1:-${VARNEL_BUILD:-$root/build}/bench/export_bench}"
seconds="${2:-20}"
runs="${3:-2}"
[ -x "$bench" ] || { echo "No export_bench at $bench; build it or pass its path." >&2; exit 2; }
for tool in gst-launch-1.0 ffmpeg ffprobe; do
    command -v "$tool" >/dev/null || { echo "$tool is needed." >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (package time)." >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

make_clip() {  # seconds, file
    ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=640x480:rate=30:duration=$1" \
        -f lavfi -i "sine=frequency=1000:sample_rate=48000:duration=$1" -ac 2 \
        -c:v libx264 -preset veryfast -g 60 -bf 3 -pix_fmt yuv420p -c:a aac -shortest "$2"
}
make_clip "$seconds" "$work/clip.mp4"
make_clip 1 "$work/short.mp4"

reference_of() {  # clip [flat]: sets `reference`, the same decoding and encoding by gst-launch-1.0 into
                  # reference.avi, paced to the clock unless the second argument is "flat"
    local pace=(clocksync !)
    [ "${2:-}" = flat ] && pace=()
    reference=(gst-launch-1.0 -q -e filesrc location="$1" ! qtdemux name=d
    d.video_0 ! queue ! h264parse ! avdec_h264 ! videoconvert ! "${pace[@]}" videorate
    ! video/x-raw,format=I420,width=640,height=480,framerate=30/1
    ! x264enc speed-preset=ultrafast tune=zerolatency key-int-max=30 bitrate=8000 ! h264parse
    ! avimux name=mux ! filesink location="$work/reference.avi"
    d.audio_0 ! queue ! aacparse ! avdec_aac ! audioconvert ! audioresample
    ! audio/x-raw,format=S16LE,rate=48000,channels=2 ! "${pace[@]}" mux.)
}

cpu_of() {  # runs a command under /usr/bin/time; prints user+system seconds
    /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    awk '{ printf "%.3f", $1 + $2 }' "$work/time"
}
packets() {
    ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 "$1"
}
media_seconds() {
    ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"
}

echo "Media: ${seconds} s of 640x480 30p long-GOP H.264 + AAC, exported whole to AVI (x264enc, PCM); ${runs} runs each"
complete=yes
best_program=""
best_reference=""
best_flat=""
for run in $(seq 1 "$runs"); do
    program=$(cpu_of "$bench" "$work/clip.mp4" "$work/program.avi" 0 0)
    program_media=$(media_seconds "$work/program.avi")
    program_packets=$(packets "$work/program.avi")
    read -r received written repeated skipped < <(sed -n 's/^writer: received \([0-9]*\) written \([0-9]*\) repeated \([0-9]*\) skipped \([0-9]*\).*/\1 \2 \3 \4/p' "$work/err")
    if [ "${received:-x}" = "$written" ] && [ "$written" = "$program_packets" ] && [ "$repeated" = 0 ] && [ "$skipped" = 0 ]; then
        echo "run $run frames: every picture written (${received} received = ${written} encoded = ${program_packets} in the file of ${program_media} s)"
    else
        echo "run $run frames: LOST OR REPEATED (received ${received:-?}, encoded ${written:-?}, repeated ${repeated:-?}, skipped ${skipped:-?}, in the file ${program_packets})"
        complete=no
    fi
    reference_of "$work/clip.mp4"
    reference_cpu=$(cpu_of "${reference[@]}")
    reference_media=$(media_seconds "$work/reference.avi")
    read -r p r < <(awk -v p="$program" -v r="$reference_cpu" -v pm="$program_media" -v rm="$reference_media" \
        'BEGIN { printf "%.4f %.4f\n", p / pm, r / rm }')
    echo "run $run CPU per media second: program $p, gst-launch $r ($(packets "$work/reference.avi") packets, ${reference_media} s)"
    reference_of "$work/clip.mp4" flat
    flat_cpu=$(cpu_of "${reference[@]}")
    f=$(awk -v f="$flat_cpu" -v m="$(media_seconds "$work/reference.avi")" 'BEGIN { printf "%.4f", f / m }')
    echo "run $run CPU per media second of gst-launch flat out: $f"
    best_program=$(awk -v a="${best_program:-$p}" -v b="$p" 'BEGIN { print (b < a ? b : a) }')
    best_reference=$(awk -v a="${best_reference:-$r}" -v b="$r" 'BEGIN { print (b < a ? b : a) }')
    best_flat=$(awk -v a="${best_flat:-$f}" -v b="$f" 'BEGIN { print (b < a ? b : a) }')
done
short_program=$(cpu_of "$bench" "$work/short.mp4" "$work/program.avi" 0 0)
short_program_media=$(media_seconds "$work/program.avi")
reference_of "$work/short.mp4"
short_reference=$(cpu_of "${reference[@]}")
short_reference_media=$(media_seconds "$work/reference.avi")
awk -v p="$best_program" -v r="$best_reference" -v sp="$short_program" -v sr="$short_reference" \
    -v spm="$short_program_media" -v srm="$short_reference_media" -v m="$seconds" -v f="$best_flat" 'BEGIN {
    printf "least CPU per media second: program %.3f s, gst-launch %.3f s (flat out: %.3f s)\n", p, r, f
    printf "ratio program/gst-launch (per media second): %.2f (target: at most 1.2)\n", p / r
    printf "ratio program/gst-launch flat out, for reference: %.2f\n", p / f
    printf "one-second clip: program %.3f s CPU, gst-launch %.3f s CPU\n", sp, sr
    mp = (p * m - sp) / (m - spm); mr = (r * m - sr) / (m - srm)
    printf "marginal CPU per media second: program %.3f s, gst-launch %.3f s; ratio %.2f\n", mp, mr, mp / mr
}'
[ "$complete" = yes ]
