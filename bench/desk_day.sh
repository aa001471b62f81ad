#!/usr/bin/env bash
# A day at the desk: the main window (offscreen) driven through [steps] random operator actions drawn
# from [seed] by the desk driver, every invariant of the desk checked after each step. Prints the
# count of each action and of each check, the longest stall of the window's event loop, and the
# descriptors and resident memory at the quiet points; on a failure, the seed and the shortest
# sequence that still fails, ready to paste into tests/app/desk_driver_test.cpp.
#
# Usage: bench/desk_day.sh [steps] [seed] [shrink seconds]   (defaults 2000, the time, 600)
#        bench/desk_day.sh --replay FILE   runs the steps a failure printed (saved in FILE) once
#        bench/desk_day.sh --print STEPS SEED   prints the steps a seed gives
#   VARNEL_DESK_VERBOSE=1 prints every step; VARNEL_DESK_STALL_MS=N allows the event loop N ms (250).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARNEL_BUILD:-$root/build}"
bench="$build/bench/desk_day_bench"
[ -x "$bench" ] || { echo "No desk_day_bench at $bench; build it (cmake --build build --target desk_day_bench)." >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed to read the pictures back." >&2; exit 2; }
export GST_REGISTRY="${GST_REGISTRY:-$build/gst-registry.bin}"
if [ "${1:-}" = "--replay" ]; then exec "$bench" --replay "$2"; fi
if [ "${1:-}" = "--print" ]; then exec "$bench" --print "$2" "$3"; fi
exec "$bench" "${1:-2000}" "${2:-$(date +%s)}" "${3:-600}"
