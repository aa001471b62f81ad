#!/usr/bin/env bash
# scripts/check-layers on a tiny tree of its own: the clean tree passes; each case adds one include
# to one file and must pass or fail as the layering says, a failure naming the file, line and include.
set -uo pipefail

check="${1:?usage: $0 path/to/check-layers}"
check="$(cd "$(dirname "$check")" && pwd)/$(basename "$check")"
[ -x "$check" ] || { echo "$check is not an executable"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A clean tree: every file includes one header of its own folder or of a layer below.
make_tree() {
    local src="$1/src"
    mkdir -p "$src"/{engine/core,engine/player,shell,data,catalogue,capture,playback,export,setup,app}
    printf '#pragma once\n#include <gst/gst.h>\n#include <glib.h>\n' >"$src/engine/core/engine.h"
    printf '#include "engine/core/engine.h"\n' >"$src/engine/player/player.cpp"
    printf '#pragma once\n#include "engine/core/engine.h"\n' >"$src/shell/led.h"
    printf '#pragma once\n#include "shell/led.h"\n#include <QSqlQuery>\n' >"$src/data/dataset.h"
    printf '#pragma once\n#include "data/dataset.h"\n' >"$src/catalogue/schema.h"
    printf '#pragma once\n#include "catalogue/schema.h"\n' >"$src/app/desk.h"
    printf '#include "app/desk.h"\n#include "catalogue/schema.h"\n' >"$src/app/desk.cpp"
    for feature in capture playback export setup; do
        printf '#pragma once\n#include "catalogue/schema.h"\n' >"$src/$feature/panel.h"
        printf '#include "%s/panel.h"\n#include "panel.h"\n' "$feature" >"$src/$feature/panel.cpp"
    done
    printf '#pragma once\n#include "capture/panel.h"\n#include "playback/panel.h"\n' >"$src/app/main_window.h"
    printf '#include "app/main_window.h"\n#include "app/desk.h"\n#include "setup/panel.h"\n' \
        >"$src/app/main_window.cpp"
}

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

make_tree "$work/clean"
if ! out="$(cd "$work" && "$check" "$work/clean/src" 2>&1)"; then
    fail "the clean tree is refused: $out"
fi

# name | file under src/ | line added | expected (pass/fail)
cases=(
    'feature includes another feature|capture/panel.cpp|#include "playback/panel.h"|fail'
    'feature includes the export feature|setup/panel.h|#include "export/panel.h"|fail'
    'catalogue includes a feature|catalogue/schema.h|#include "capture/panel.h"|fail'
    'data includes the catalogue|data/dataset.h|#include "catalogue/schema.h"|fail'
    'shell includes data|shell/led.h|#include "data/dataset.h"|fail'
    'engine includes shell|engine/player/player.cpp|#include "shell/led.h"|fail'
    'feature includes the main window|playback/panel.cpp|#include "app/main_window.h"|fail'
    'feature includes the desk|playback/panel.cpp|#include "app/desk.h"|pass'
    'feature includes another desk file|export/panel.cpp|#include "app/desk_model.h"|fail'
    'catalogue includes the desk|catalogue/schema.h|#include "app/desk.h"|fail'
    'desk includes a feature|app/desk.cpp|#include "capture/panel.h"|fail'
    'desk includes the main window|app/desk.cpp|#include "app/main_window.h"|fail'
    'app includes every layer|app/main_window.cpp|#include "engine/core/engine.h"|pass'
    'data includes the engine|data/dataset.h|#include "engine/core/engine.h"|pass'
    'GStreamer outside the engine|shell/led.h|#include <gst/gst.h>|fail'
    'GStreamer plugin header in a feature|capture/panel.cpp|#include <gst/app/gstappsrc.h>|fail'
    'GLib outside the engine|catalogue/schema.h|#include <glib-object.h>|fail'
    'GLib inside the engine|engine/player/player.cpp|#include <glib.h>|pass'
    'a header of no layer|data/dataset.h|#include "nowhere/thing.h"|fail'
)

for row in "${cases[@]}"; do
    IFS='|' read -r name file line expected <<<"$row"
    tree="$work/case"
    rm -rf "$tree"
    make_tree "$tree"
    echo "$line" >>"$tree/src/$file"
    lineno="$(wc -l <"$tree/src/$file")"
    out="$(cd "$work" && "$check" "$tree/src" 2>&1)"
    rc=$?
    included="${line#\#include }"
    if [ "$expected" = pass ]; then
        [ "$rc" -eq 0 ] || fail "$name: refused (rc $rc): $out"
    else
        if [ "$rc" -ne 1 ]; then
            fail "$name: rc $rc, expected 1: $out"
        elif ! grep -qF "src/$file:$lineno: includes $included (" <<<"$out"; then
            fail "$name: the report does not name src/$file:$lineno and $included: $out"
        elif [ "$(grep -c ': includes ' <<<"$out")" -ne 1 ]; then
            fail "$name: more than the one violation: $out"
        fi
    fi
done

# The report's reason names both layers.
make_tree "$work/reason"
echo '#include "catalogue/schema.h"' >>"$work/reason/src/data/dataset.h"
out="$("$check" "$work/reason/src" 2>&1)"
grep -qF '(layer data may not include layer catalogue)' <<<"$out" || fail "the reason does not name the layers: $out"

# Every violation is reported, not only the first.
echo '#include "app/main_window.h"' >>"$work/reason/src/export/panel.h"
out="$("$check" "$work/reason/src" 2>&1)"
[ "$(grep -c ': includes ' <<<"$out")" -eq 2 ] || fail "two violations, not both reported: $out"

if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all ${#cases[@]} cases and the clean tree behave"
