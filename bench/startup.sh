#!/usr/bin/env bash
# Time from process start to the main window shown (first show complete: settings, catalogue
# connected and its list open, menu attached), less the mandated one-second pause before the
# splash, with an empty catalogue and with 100,000 clips. Target: at most 1 s in both.
# Runs on a virtual X display of its own (Xvfb), started once for all runs.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${VARNEL_BUILD:-$ROOT/build}"
ROWS="${ROWS:-100000}"
RUNS="${RUNS:-5}"
# A normal start has one of the two pauses (the other follows a missing engine only).
PAUSES_MS=1000

[ -n "${NO_BUILD:-}" ] || cmake --build "$BUILD" --target varnel >/dev/null
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin" "$WORK/config" "$WORK/runtime"
chmod 700 "$WORK/runtime"
cp "$BUILD/varnel" "$WORK/bin/varnel"
export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/runtime" HOME="$WORK"
export VARNEL_QUIT_AFTER_SHOW=1 VARNEL_DIALOG_LOG="$WORK/dialogs.log"

measure() {  # prints the best time beyond the pauses, in ms
    local best="" t0 t1 ms
    for _ in $(seq "$RUNS"); do
        t0=$(date +%s%N)
        "$WORK/bin/varnel" >/dev/null 2>&1
        t1=$(date +%s%N)
        ms=$(( (t1 - t0) / 1000000 - PAUSES_MS ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}

DISPLAY_NUMBER="${DISPLAY_NUMBER:-97}"
Xvfb ":$DISPLAY_NUMBER" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
trap 'kill $XVFB 2>/dev/null; rm -rf "$WORK"' EXIT
export DISPLAY=":$DISPLAY_NUMBER"
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$DISPLAY_NUMBER" ] && break; sleep 0.1; done

"$BUILD/varnel" --create-catalogue "$WORK/bin/ferrow.mdb" >/dev/null
EMPTY=$(measure)
rm "$WORK/bin/ferrow.mdb"
"$BUILD/varnel" --create-catalogue "$WORK/bin/ferrow.mdb" >/dev/null
sqlite3 "$WORK/bin/ferrow.mdb" <<SQL
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $ROWS)
INSERT INTO clips (CODIGO, TIPO, TITULO, ARQUIVO, CLIENTE, INFO, DETALHE, FORMATO, CUE_IN, CUE_OUT)
SELECT printf('%08d', i), 'CH', 'video capturado código ' || printf('%08d', i),
       '/home/varnel/Storage/' || printf('%08d', i) || '.avi', 'CLIENTE ' || (i % 50), '', '', 'SD', 0, 0
FROM n;
SQL
FULL=$(measure)
echo "start-up beyond the pauses, empty catalogue: ${EMPTY} ms (target <= 1000)"
echo "start-up beyond the pauses, ${ROWS} clips:   ${FULL} ms (target <= 1000)"
