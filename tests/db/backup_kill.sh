#!/bin/sh
# backup_kill.sh TLW_CMD [RUNS] — a backup killed at any moment leaves nothing under a backup name
# but complete copies. Makes a 50 MB project, then RUNS times: a tlw-cmd opens it, saves a chapter
# (which starts a backup) and is killed with SIGKILL a little later each run. Every file under a
# backup name must pass SQLite's integrity check and hold the chapters table. Needs sqlite3 only.
set -eu
cmd=$1
runs=${2:-12}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" TMPDIR="$tmp"
project="$tmp/Kill.tlw"

printf '{"cmd":"open_project","args":{"filepath":"%s"}}\n' "$project" | "$cmd" >/dev/null
sqlite3 "$project" "INSERT INTO chapters (title, content, sort_order, book_id)
  SELECT 'c' || value, randomblob(1048576), value, 1 FROM generate_series(1, 50)" 2>/dev/null ||
  sqlite3 "$project" "WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < 50)
  INSERT INTO chapters (title, content, sort_order, book_id) SELECT 'c' || v, randomblob(1048576), v, 1 FROM n"

i=0
while [ "$i" -lt "$runs" ]; do
    i=$((i + 1))
    # Each run is due for a backup, and stamps its copy a second apart from the last.
    sqlite3 "$project" "UPDATE writing_settings SET last_backup_at = ''"
    fifo="$tmp/in"
    rm -f "$fifo"
    mkfifo "$fifo"
    "$cmd" <"$fifo" >/dev/null 2>&1 &
    pid=$!
    exec 3>"$fifo"
    printf '{"cmd":"open_project","args":{"filepath":"%s"}}\n' "$project" >&3
    printf '{"cmd":"update_chapter_content","args":{"id":1,"content":[%d]}}\n' "$i" >&3
    # 0.37 s to about 3 s after the save: during the copy and after it.
    sleep "$((i * 37 / 100)).$(printf '%02d' $(((i * 37) % 100)))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    exec 3>&-
    sleep 1
done

status=0
for copy in "$tmp"/backups/Kill/*.tlw; do
    [ -e "$copy" ] || continue
    check=$(sqlite3 "$copy" "PRAGMA integrity_check; SELECT COUNT(*) FROM sqlite_master WHERE name = 'chapters'" 2>&1 || true)
    if [ "$check" != "$(printf 'ok\n1')" ]; then
        echo "broken copy under a backup name: $copy: $check" >&2
        status=1
    fi
done
echo "$(ls "$tmp"/backups/Kill | grep -c '\.tlw$' || true) complete copies; left: $(ls "$tmp"/backups/Kill | tr '\n' ' ')"
exit $status
