#!/bin/sh
# full_disk.sh TLW_CMD — a save and a backup on a full disk fail with an answer, and nothing that was
# stored is lost: the project passes SQLite's integrity check and keeps the chapter as it was, and
# every file under a backup name is a complete copy. Mounts a small tmpfs, so it needs root and is
# run by hand (CTest runs only the checks that need no mount).
set -eu
cmd=$1
tmp=$(mktemp -d)
disk="$tmp/disk"
mkdir -p "$disk"
mount -t tmpfs -o size=24m tmpfs "$disk"
trap 'umount "$disk"; rm -rf "$tmp"' EXIT
# The application's own folders stay off the full disk: only the project and its backups are on it.
export HOME="$tmp" XDG_DATA_HOME="$tmp/data" XDG_CACHE_HOME="$tmp/cache" TMPDIR="$tmp"
project="$disk/Full.tlw"

printf '{"cmd":"open_project","args":{"filepath":"%s"}}\n' "$project" | "$cmd" >/dev/null
sqlite3 "$project" "WITH RECURSIVE n(v) AS (SELECT 1 UNION ALL SELECT v + 1 FROM n WHERE v < 4)
  INSERT INTO chapters (title, content, sort_order, book_id) SELECT 'c' || v, randomblob(1048576), v, 1 FROM n;
  UPDATE writing_settings SET last_backup_at = ''"
before=$(sqlite3 "$project" "SELECT hex(sha3(content)) FROM chapters WHERE id = 1" 2>/dev/null ||
  sqlite3 "$project" "SELECT length(content) || ':' || hex(substr(content, 1, 64)) FROM chapters WHERE id = 1")

# The project is opened first, then the disk is filled, so the save itself meets the full disk
# (an open on a full disk already fails: SQLite cannot make its write-ahead log).
content=$(python3 -c 'print(",".join(str(i % 251) for i in range(300000)))')
fifo="$tmp/in"
mkfifo "$fifo"
"$cmd" <"$fifo" >"$tmp/answers" 2>/dev/null &
pid=$!
exec 3>"$fifo"
printf '{"cmd":"open_project","args":{"filepath":"%s"}}\n' "$project" >&3
while [ ! -s "$tmp/answers" ]; do sleep 0.1; done
dd if=/dev/zero of="$disk/filler" bs=64k 2>/dev/null || true
printf '{"cmd":"update_chapter_content","args":{"id":1,"content":[%s]}}\n{"cmd":"close_project","args":{}}\n' "$content" >&3
exec 3>&-
wait "$pid" || true
answers=$(cat "$tmp/answers")
echo "$answers" | cut -c1-160

status=0
save=$(echo "$answers" | sed -n 2p)
case $save in
  '{"err":'*) ;;
  *) echo "the save on a full disk did not fail: $save" >&2; status=1 ;;
esac

rm -f "$disk/filler"
check=$(sqlite3 "$project" "PRAGMA integrity_check")
[ "$check" = ok ] || { echo "project damaged: $check" >&2; status=1; }
after=$(sqlite3 "$project" "SELECT hex(sha3(content)) FROM chapters WHERE id = 1" 2>/dev/null ||
  sqlite3 "$project" "SELECT length(content) || ':' || hex(substr(content, 1, 64)) FROM chapters WHERE id = 1")
[ "$before" = "$after" ] || { echo "the stored chapter changed after a failed save" >&2; status=1; }
for copy in "$disk"/backups/Full/*.tlw; do
    [ -e "$copy" ] || continue
    c=$(sqlite3 "$copy" "PRAGMA integrity_check; SELECT COUNT(*) FROM sqlite_master WHERE name = 'chapters'" 2>&1 || true)
    [ "$c" = "$(printf 'ok\n1')" ] || { echo "broken copy under a backup name: $copy: $c" >&2; status=1; }
done
ls -a "$disk" "$disk"/backups/Full 2>/dev/null | tr '\n' ' '; echo
exit $status
