#!/usr/bin/env bash
# Inspection speed: wall time of `varnel --inspect` on a 10 s 1080p H.264 file against `ffprobe
# -show_format -show_streams` on the same file, both as whole processes. Prints the ratio
# varnel / ffprobe (target: at most 1.0).
#
# Usage: bench/inspect.sh [path/to/varnel] [runs]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
varnel="${1:-${VARNEL_BUILD:-$root/build}/varnel}"
runs="${2:-30}"
[ -x "$varnel" ] || { echo "No varnel executable at $varnel; build it or pass its path." >&2; exit 2; }
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "ffmpeg and ffprobe are needed." >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
clip="$work/clip_1080.mp4"
ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=1920x1080:rate=25:duration=10 \
    -f lavfi -i sine=duration=10:sample_rate=48000 -c:v libx264 -preset veryfast -pix_fmt yuv420p \
    -c:a aac -shortest "$clip"
echo "File: 1920x1080 H.264 + AAC, 10 s, $(stat -c %s "$clip") bytes"

# Both must read the file before their times mean anything.
"$varnel" --inspect "$clip"
ffprobe -v error -show_format -show_streams "$clip" >/dev/null

varnel_cmd=("$varnel" --inspect "$clip")
ffprobe_cmd=(ffprobe -v error -show_format -show_streams "$clip")

if command -v hyperfine >/dev/null; then
    hyperfine --warmup 3 --runs "$runs" --export-json "$work/h.json" \
        "${varnel_cmd[*]} >/dev/null" "${ffprobe_cmd[*]} >/dev/null"
    python3 - "$work/h.json" <<'EOF'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print(f"ratio varnel/ffprobe (mean wall time): {r[0]['mean'] / r[1]['mean']:.2f}")
EOF
    exit 0
fi

# No hyperfine: alternate the two commands so that both meet the same machine load, after a warm-up
# that puts the libraries and the file in the page cache.
for _ in 1 2 3; do "${varnel_cmd[@]}" >/dev/null; "${ffprobe_cmd[@]}" >/dev/null; done
varnel_ns=0
ffprobe_ns=0
for ((i = 0; i < runs; i++)); do
    t0=$(date +%s%N); "${varnel_cmd[@]}" >/dev/null; t1=$(date +%s%N)
    "${ffprobe_cmd[@]}" >/dev/null; t2=$(date +%s%N)
    varnel_ns=$((varnel_ns + t1 - t0))
    ffprobe_ns=$((ffprobe_ns + t2 - t1))
done
awk -v v="$varnel_ns" -v f="$ffprobe_ns" -v n="$runs" 'BEGIN {
    printf "varnel --inspect: %.1f ms per run\n", v / n / 1e6
    printf "ffprobe:          %.1f ms per run\n", f / n / 1e6
    printf "ratio varnel/ffprobe (mean wall time, %d runs): %.2f\n", n, v / f
}'
