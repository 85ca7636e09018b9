#!/usr/bin/env bash
# The drop history as the commands keep it: 200 drops at once lose no record, a kill at any moment
# leaves only whole records naming whole files, a damaged history is set aside and the drop is
# saved all the same, `recent` lists what `drop` saved, and a history switched off is not kept.
# A command appends its drop to the pending log beside the history; the next reader takes it in.
set -euo pipefail
source "$E2E_DIR/lib.sh"

db=$DROPBASKET_BINARY
mkdir -p "$work/notes"
basket_settings "$work/s.ini" 100 100 "Notes|$work/notes|0|"
history="$work/s.history.sqlite3"
q() { sqlite3 -batch "$history" "$1"; }
# taken_in SETTINGS: the pending drops taken into the history, as any reader takes them in.
taken_in() { "$db" recent --settings "$1" -n 0 >/dev/null; }

# Every path recorded stands with the size it was recorded with.
recorded_files_whole() {
    local path size ok=0
    while IFS='|' read -r path size; do
        if [ ! -e "$path" ] || [ "$(stat -c %s "$path")" != "$size" ]; then
            echo "  not whole: $path ($size)"; ok=1
        fi
    done < <(q 'SELECT path, size FROM paths')
    return $ok
}
# quiet COMMAND...: runs it with its standard output dropped, for check.
quiet() { "$@" >/dev/null; }
# No drop without paths and no path without its drop.
records_whole() {
    [ "$(q 'SELECT COUNT(*) FROM drops WHERE id NOT IN (SELECT drop_id FROM paths)')" = 0 ] &&
        [ "$(q 'SELECT COUNT(*) FROM paths WHERE drop_id NOT IN (SELECT id FROM drops)')" = 0 ]
}

# --- 2 × 100 drops at once --------------------------------------------------------------------
drops=()
for group in a b; do
    for i in $(seq 1 100); do
        "$db" drop --settings "$work/s.ini" --text "drop $group $i" >/dev/null 2>>"$work/concurrent.err" &
        drops+=($!)
    done
done
failed=0
for pid in "${drops[@]}"; do wait "$pid" || failed=$((failed + 1)); done
check "200 drops at once all succeed" [ "$failed" = 0 ]
check "... and open no history" test ! -e "$history"
check "... their records are taken in by a reader" taken_in "$work/s.ini"
check "... which leaves no pending log" test ! -e "$history.pending"
check "200 drops at once give 200 records" [ "$(q 'SELECT COUNT(*) FROM drops')" = 200 ]
check "each record names its own file" [ "$(q 'SELECT COUNT(DISTINCT path) FROM paths')" = 200 ]
check "every recorded file is whole" recorded_files_whole
check "nothing was said about the history" [ ! -s "$work/concurrent.err" ]

# --- kill -9 at any moment ------------------------------------------------------------------------
# Each drop is killed after a different pause, so over the runs the kill lands before, during and
# after the file is written and the drop is recorded.
head -c 3000000 /dev/zero | tr '\0' 'k' >"$work/big.txt"
before=$(q 'SELECT COUNT(*) FROM drops')
for i in $(seq 0 39); do
    "$db" drop --settings "$work/s.ini" --text-file "$work/big.txt" >/dev/null 2>&1 &
    pid=$!
    sleep "0.0$(( i % 10 ))$(( i / 10 ))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
done
check "the records left by the kills are taken in" taken_in "$work/s.ini"
echo "  $(( $(q 'SELECT COUNT(*) FROM drops') - before )) of 40 killed drops were recorded"
check "the history is sound after the kills" [ "$(q 'PRAGMA integrity_check')" = ok ]
check "each record after the kills is whole" records_whole
check "every file recorded after the kills is whole" recorded_files_whole
check "a drop after the kills is recorded" quiet "$db" drop --settings "$work/s.ini" --text "after the kills"
taken_in "$work/s.ini"
check "... as the newest" [ "$(q 'SELECT path FROM paths WHERE drop_id = (SELECT MAX(id) FROM drops)')" = "$work/notes/after the kills.txt" ]

# --- recent lists what drop saved ------------------------------------------------------------------
saved=$("$db" drop --settings "$work/s.ini" --url 'https://example.org/some/page?q=1')
"$db" recent --settings "$work/s.ini" --json -n 2 >"$work/recent.json"
check "recent --json lists the link drop first with its origin" /usr/bin/python3 - "$work/recent.json" "$saved" "$work/notes" <<'PY'
import json, re, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
first, second = (json.loads(line) for line in lines)
assert first["paths"] == [sys.argv[2]], first
assert first["origin"] == "https://example.org/some/page?q=1", first
assert first["target"] == "Notes" and first["folder"] == sys.argv[3], first
assert first["source"] is None and first["undone"] is False, first
assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", first["time"]), first
assert second["paths"] == [sys.argv[3] + "/after the kills.txt"] and second["origin"] is None, second
PY
plain=$("$db" recent --settings "$work/s.ini" -n 1)
check "recent prints TIME, TARGET and PATH" [ "$(cut -f2- <<<"$plain")" = "Notes	$saved" ]
check "recent -n 20 prints 20 drops" [ "$("$db" recent --settings "$work/s.ini" | wc -l)" = 20 ]

# --- a pending log grown full ---------------------------------------------------------------------
# Only commands write this history: the one whose append finds the log past its bound takes it in,
# the launcher's own text drop as much as the full command.
for how in "--text full-log" "--text -"; do
    mkdir -p "$work/full"
    basket_settings "$work/full/s.ini" 100 100 "Notes|$work/notes|0|"
    head -c 1100000 /dev/zero | tr '\0' '\n' >"$work/full/s.history.sqlite3.pending"
    echo "from standard input" | "$db" drop --settings "$work/full/s.ini" $how >/dev/null
    check "a drop ($how) onto a full pending log takes the log in" test ! -e "$work/full/s.history.sqlite3.pending"
    check "... and its drop is in the history" \
        [ "$(sqlite3 "$work/full/s.history.sqlite3" 'SELECT COUNT(*) FROM drops')" = 1 ]
    rm -rf "$work/full"
done

# --- a damaged history ---------------------------------------------------------------------------
mkdir -p "$work/damaged"
basket_settings "$work/damaged/s.ini" 100 100 "Notes|$work/notes|0|"
head -c 8192 /dev/urandom >"$work/damaged/s.history.sqlite3"
"$db" drop --settings "$work/damaged/s.ini" --text "despite damage" >/dev/null 2>"$work/damaged.err" && status=0 || status=$?
check "a drop onto a damaged history is saved" [ "$status" = 0 ]
check "... its file is there" test -f "$work/notes/despite damage.txt"
check "... without a word: the drop does not open the history" [ ! -s "$work/damaged.err" ]
"$db" recent --settings "$work/damaged/s.ini" >"$work/damaged.out" 2>"$work/damaged.err" && status=0 || status=$?
check "the next reader lists the drop" bash -c "[ $status = 0 ] && grep -q 'despite damage.txt' '$work/damaged.out'"
check "... one message tells where the damaged history went" \
    [ "$(grep -c 'set aside as .*s.history.sqlite3.damaged-' "$work/damaged.err")" = 1 ]
check "... it was set aside" quiet compgen -G "$work/damaged/s.history.sqlite3.damaged-*"
check "... and a new history took the drop" \
    [ "$(sqlite3 "$work/damaged/s.history.sqlite3" 'SELECT COUNT(*) FROM drops')" = 1 ]
head -c 8192 /dev/zero | tr '\0' 'x' >"$work/damaged/s.history.sqlite3"
"$db" recent --settings "$work/damaged/s.ini" >/dev/null 2>"$work/recent-damaged.err" && status=0 || status=$?
check "recent on a damaged history exits with 1" [ "$status" = 1 ]
check "... and tells it was set aside" grep -q 'set aside as' "$work/recent-damaged.err"

# --- switched off -----------------------------------------------------------------------------------
mkdir -p "$work/off"
basket_settings "$work/off/s.ini" 100 100 "Notes|$work/notes|0|"
sed -i 's/^\[Basket\]\r$/[Basket]\r\nKeepHistory=0\r/' "$work/off/s.ini"
check "a drop with the history off is saved" quiet "$db" drop --settings "$work/off/s.ini" --text "unrecorded"
check "... and no history is made" bash -c "test ! -e '$work/off/s.history.sqlite3' && test ! -e '$work/off/s.history.sqlite3.pending'"
"$db" recent --settings "$work/off/s.ini" >"$work/off.out" 2>"$work/off.err"
check "recent says the history is off" grep -q 'history of drops is off' "$work/off.err"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
