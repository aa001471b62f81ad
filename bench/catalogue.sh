#!/usr/bin/env bash
# The catalogue on 100,000 clips: opening the browser's list, posting a clip (which re-opens
# the list), locating a code and running the text search, each as a ratio against the sqlite3
# command-line tool running the same statement on the same file (best of RUNS each side); then
# the same on a PostgreSQL catalogue (a throw-away server from scripts/pg-test-server) against
# psql. Target: every ratio at most 2. SERVER=0 leaves out the PostgreSQL half.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${VARNEL_BUILD:-$ROOT/build}"
ROWS="${ROWS:-100000}"
RUNS="${RUNS:-5}"
CODE="${CODE:-00050000}"
SEARCH="${SEARCH:-AÇÃO 777}"

[ -n "${NO_BUILD:-}" ] || cmake --build "$BUILD" --target varnel catalogue_bench >/dev/null
WORK="$(mktemp -d)"
chmod 755 "$WORK"
trap 'bash "$ROOT/scripts/pg-test-server" stop "$WORK/server.state"; rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config"  # the bench never reads or writes the desk's settings
DB="$WORK/bench.mdb"

"$BUILD/varnel" --create-catalogue "$DB" >/dev/null
sqlite3 "$DB" <<SQL
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $ROWS)
INSERT INTO clips (CODIGO, TIPO, TITULO, ARQUIVO, CLIENTE, INFO, DETALHE, FORMATO, CUE_IN, CUE_OUT)
SELECT printf('%08d', i),
       substr('CHCMVTSTPRJN', 1 + 2 * (i % 6), 2),
       'video capturado código ' || printf('%08d', i),
       '/home/varnel/storage/' || printf('%08d', i) || '.avi',
       'CLIENTE ' || (i % 50),
       'AVI (Audio Video Interleaved) | dvvideo | 720x480 | 4:3 | 00:01:00:00 | 28,77 Mb/s | ' || i,
       'Reportagem ação ' || i || ' com entrevista e imagens de apoio',
       'SD', i % 60, (i % 60) + 30.5
FROM n;
SQL

# Best wall time in milliseconds of a command, over RUNS runs.
best_ms() {
    local best="" t0 t1 ms
    for _ in $(seq "$RUNS"); do
        t0=$(date +%s%N)
        "$@" >/dev/null
        t1=$(date +%s%N)
        ms=$(( (t1 - t0) / 1000 ))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    awk -v us="$best" 'BEGIN { printf "%.3f", us / 1000 }'
}

Q="%${SEARCH}%"
Q="${Q//\'/\'\'}"
SEARCH_SQL="select * from clips where codigo like'$Q' or titulo like'$Q' or arquivo like'$Q' or tipo like'$Q' or cliente like'$Q' or detalhe like'$Q' order by codigo"
n=0
post_sql() {
    n=$((n + 1))
    sqlite3 "$DB" "insert into clips (CODIGO, TITULO, ARQUIVO, CUE_IN, CUE_OUT) values ('R$(printf %07d $n)', 'bench clip', '/tmp/bench.avi', 0, 0); select * from clips order by codigo;"
}

ref_open=$(best_ms sqlite3 "$DB" "select * from clips order by codigo")
ref_post=$(best_ms post_sql)
ref_locate=$(best_ms sqlite3 "$DB" "select id from clips where codigo like '${CODE}%' order by codigo limit 1")
ref_search=$(best_ms sqlite3 "$DB" "$SEARCH_SQL")

report() {
    local tool="$1" ours="$2"
    printf '%-12s %10s %10s %7s  %s\n' operation varnel "$tool" ratio rows
    while read -r name ms rows; do
        case "$name" in
            open_list) ref=$ref_open ;;
            post_reopen) ref=$ref_post ;;
            locate) ref=$ref_locate ;;
            search) ref=$ref_search ;;
        esac
        awk -v n="$name" -v a="$ms" -v b="$ref" -v r="$rows" 'BEGIN { printf "%-12s %10.2f %10.2f %7.2f  %s\n", n, a, b, a / b, r }'
    done <<< "$ours"
}

ours="$("$BUILD/bench/catalogue_bench" "$DB" "$RUNS" "$CODE" "$SEARCH")"
echo "catalogue file of $ROWS clips, best of $RUNS runs (ms); ratio = varnel / sqlite3"
report sqlite3 "$ours"

[ "${SERVER:-1}" != 0 ] || exit 0
bash "$ROOT/scripts/pg-test-server" start "$WORK/server.state" >/dev/null
SERVER_ADDRESS="$(sed -n 2p "$WORK/server.state" 2>/dev/null || true)"
if [ -z "$SERVER_ADDRESS" ]; then
    echo "PostgreSQL is not installed: no server half"
    exit 0
fi
psql -q "$SERVER_ADDRESS/postgres" -c "create database bench" >/dev/null
ADDRESS="$SERVER_ADDRESS/bench"
"$BUILD/varnel" --create-catalogue "$ADDRESS" >/dev/null
psql -q "$ADDRESS" <<SQL
INSERT INTO clips (CODIGO, TIPO, TITULO, ARQUIVO, CLIENTE, INFO, DETALHE, FORMATO, CUE_IN, CUE_OUT)
SELECT to_char(i, 'FM00000000'),
       substr('CHCMVTSTPRJN', 1 + 2 * (i % 6), 2),
       'video capturado código ' || to_char(i, 'FM00000000'),
       '/home/varnel/storage/' || to_char(i, 'FM00000000') || '.avi',
       'CLIENTE ' || (i % 50),
       'AVI (Audio Video Interleaved) | dvvideo | 720x480 | 4:3 | 00:01:00:00 | 28,77 Mb/s | ' || i,
       'Reportagem ação ' || i || ' com entrevista e imagens de apoio',
       'SD', i % 60, (i % 60) + 30.5
FROM generate_series(1, $ROWS) AS i;
VACUUM ANALYZE clips;
SQL

SERVER_SEARCH_SQL="select * from clips where folded(codigo) like folded('$Q') or folded(titulo) like folded('$Q') or folded(arquivo) like folded('$Q') or folded(tipo) like folded('$Q') or folded(cliente) like folded('$Q') or folded(detalhe) like folded('$Q') order by codigo"
n=0
server_post_sql() {
    n=$((n + 1))
    psql -q -A -t "$ADDRESS" -c "insert into clips (CODIGO, TITULO, ARQUIVO, CUE_IN, CUE_OUT) values ('R$(printf %07d $n)', 'bench clip', '/tmp/bench.avi', 0, 0)" \
        -c "select * from clips order by codigo"
}
ref_open=$(best_ms psql -A -t "$ADDRESS" -c "select * from clips order by codigo")
ref_post=$(best_ms server_post_sql)
ref_locate=$(best_ms psql -A -t "$ADDRESS" -c "select id from clips where codigo like '${CODE}%' order by codigo limit 1")
ref_search=$(best_ms psql -A -t "$ADDRESS" -c "$SERVER_SEARCH_SQL")

ours="$("$BUILD/bench/catalogue_bench" "$ADDRESS" "$RUNS" "$CODE" "$SEARCH")"
echo
echo "server catalogue of $ROWS clips (PostgreSQL on loopback), best of $RUNS runs (ms); ratio = varnel / psql"
report psql "$ours"
