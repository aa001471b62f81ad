#!/usr/bin/env bash
# Time from process start to the main window shown (first show complete: settings, catalogue
# connected and its list open, menu attached), less the two mandated one-second pauses of
# start-up, with an empty catalogue and with 100,000 clips. Target: at most 1 s in both.
# Runs under a virtual X display; needs xvfb-run.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${VARNEL_BUILD:-$ROOT/build}"
ROWS="${ROWS:-100000}"
RUNS="${RUNS:-5}"
PAUSES_MS=2000

[ -n "${NO_BUILD:-}" ] || cmake --build "$BUILD" --target varnel >/dev/null
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin" "$WORK/config" "$WORK/runtime"
cp "$BUILD/varnel" "$WORK/bin/varnel"
export XDG_CONFIG_HOME="$WORK/config" XDG_RUNTIME_DIR="$WORK/runtime" HOME="$WORK"
export VARNEL_QUIT_AFTER_SHOW=1 VARNEL_DIALOG_LOG="$WORK/dialogs.log"

measure() {  # prints the best time beyond the pauses, in ms
    local best="" t0 t1 ms
    for _ in $(seq "$RUNS"); do
        t0=$(date +%s%N)
        xvfb-run -a -s "-screen 0 1920x1080x24" "$WORK/bin/varnel" >/dev/null 2>&1
        t1=$(date +%s%N)
        ms=$(( (t1 - t0) / 1000000 - PAUSES_MS ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}

# The X server's own start is part of each run; measure it alone and take it off.
xserver_ms() {
    local best="" t0 t1 ms
    for _ in $(seq "$RUNS"); do
        t0=$(date +%s%N); xvfb-run -a -s "-screen 0 1920x1080x24" true; t1=$(date +%s%N)
        ms=$(( (t1 - t0) / 1000000 ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}

X=$(xserver_ms)
"$BUILD/varnel" --create-catalogue "$WORK/bin/ferrow.mdb" >/dev/null
EMPTY=$(( $(measure) - X ))
rm "$WORK/bin/ferrow.mdb"
"$BUILD/varnel" --create-catalogue "$WORK/bin/ferrow.mdb" >/dev/null
sqlite3 "$WORK/bin/ferrow.mdb" <<SQL
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $ROWS)
INSERT INTO clips (CODIGO, TIPO, TITULO, ARQUIVO, CLIENTE, INFO, DETALHE, FORMATO, CUE_IN, CUE_OUT)
SELECT printf('%08d', i), 'CH', 'video capturado código ' || printf('%08d', i),
       '/home/varnel/Storage/' || printf('%08d', i) || '.avi', 'CLIENTE ' || (i % 50), '', '', 'SD', 0, 0
FROM n;
SQL
FULL=$(( $(measure) - X ))
echo "start-up beyond the pauses, empty catalogue: ${EMPTY} ms (target <= 1000)"
echo "start-up beyond the pauses, ${ROWS} clips:   ${FULL} ms (target <= 1000)"
