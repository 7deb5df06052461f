#!/usr/bin/env bash
# Prints the e-book figures of the formatting page in the real window (bench-ebook.mjs) for the test
# build in TLW_BUILD_DIR (default build/): the device preview's build of the EPUB, cold and with the
# chapter cache, and its pagination, on the shared 300-page book; the size estimate on the same book
# with a back-matter page of 30 photos of about 3 MB each, first reading and with the sizes kept.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${TLW_BUILD_DIR:-$root/build}
export TLW_TEST_BIN="$build/src/shell/tallowby-test"
"$root/scripts/gen-fixtures.sh"
cmake --build "$build" -j4 --target format_book_project >/dev/null
# A folder of its own, so that a copy another benchmark holds open is never the one copied.
place="${TMPDIR:-/tmp}/tlw-ebook-bench"
mkdir -p "$place/photos-2300x1700-q88"
book=$(TMPDIR="$place" TLW_SOURCE_DIR="$root" "$build/bench/format/format_book_project")

# Random colour noise compresses badly, so 2300 × 1700 at quality 88 is about 3 MB; each photo its
# own seed, so each is a picture of its own.
for i in $(seq 1 30); do
  f="$place/photos-2300x1700-q88/photo-$i.jpg"
  [[ -f $f ]] || convert -seed "$i" -size 2300x1700 xc: +noise Random -type TrueColor -quality 88 "$f"
done
photos="$place/photos.tlw"
cp "$book" "$photos"
content='{"type":"doc","content":['
for i in $(seq 1 30); do
  f="$place/photos-2300x1700-q88/photo-$i.jpg"
  hash=$(sha256sum "$f" | cut -d' ' -f1)
  id=$(sqlite3 "$photos" "INSERT INTO image_blobs (data, mime, width, height, byte_size, hash) VALUES (readfile('$f'), 'image/jpeg', 2300, 1700, $(stat -c %s "$f"), '$hash') RETURNING id")
  content+="{\"type\":\"image\",\"attrs\":{\"imageId\":$id,\"alt\":\"Photo $i\"}},"
done
content="${content%,}]}"
sqlite3 "$photos" "INSERT INTO format_pages (page_role, title, content, position, sort_order, include_in) VALUES ('free-form', 'Photographs', '$content', 'back', 99, 'both')"
echo "Photos: $(du -ch "$place"/photos-2300x1700-q88/*.jpg | tail -1 | cut -f1) in 30 files"

export TLW_EBOOK_BOOK="$book" TLW_EBOOK_PHOTOS="$photos"
exec xvfb-run -a -s "-screen 0 1600x1000x24" node "$root/bench/ebook/bench-ebook.mjs"
