#!/usr/bin/env bash
# Derives the four dictionary files of src/data/hunspell/ (and their licences) from two pinned npm
# packages made from one SCOWL release (2020.12.07, "(MIT AND BSD)"): dictionary-en 4.0.0 (US) and
# dictionary-en-gb 3.0.0 (GB), whose affix files are byte-identical. Run by hand when the data
# changes; the result is committed and embedded in the executable.
#
# Changes made to the published files:
#   - each affix file opens with a comment line naming its dictionary;
#   - WORDCHARS also holds the typographic apostrophe U+2019, so "don’t" stays one word;
#   - each word list gets "spritely", "detangle/DGS" and "untangle/DGS" at its end, its count line
#     is raised by three, and it ends without a line break.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/src/data/hunspell"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fetch() {  # package version sha256 → unpacked folder
  local name=$1 version=$2 sum=$3
  (cd "$work" && npm pack --silent "$name@$version" >/dev/null)
  local tgz="$work/$name-$version.tgz"
  echo "$sum  $tgz" | sha256sum --check --quiet
  mkdir -p "$work/$name"
  tar xzf "$tgz" -C "$work/$name"
}

fetch dictionary-en 4.0.0 160cba5e6c0230d43d70b0c929e498566ff2c3c4bcf840318d98ce28e31ee756
fetch dictionary-en-gb 3.0.0 67b3ac7f78c31408927b9e4e4f55bbd6a338ae6596a5c09bd937e471694fa218

mkdir -p "$out"
python3 - "$work" "$out" <<'PY'
import sys

work, out = sys.argv[1], sys.argv[2]
ADDED = ["spritely", "detangle/DGS", "untangle/DGS"]

for lang, package in (("en_US", "dictionary-en"), ("en_GB", "dictionary-en-gb")):
    src = f"{work}/{package}/package"
    aff = open(f"{src}/index.aff", encoding="utf-8").read()
    assert "\nWORDCHARS 0123456789\n" in aff
    aff = aff.replace("\nWORDCHARS 0123456789\n", "\nWORDCHARS 0123456789\u2019\n")
    aff = f"# Affix file for {lang}-large Hunspell Dictionary.\n" + aff
    open(f"{out}/{lang}.aff", "w", encoding="utf-8", newline="").write(aff)

    lines = open(f"{src}/index.dic", encoding="utf-8").read().rstrip("\n").split("\n")
    count = int(lines[0])
    assert count == len(lines) - 1, (lang, count, len(lines))
    lines = [str(count + len(ADDED))] + lines[1:] + ADDED
    open(f"{out}/{lang}.dic", "w", encoding="utf-8", newline="").write("\n".join(lines))

    licence = open(f"{src}/license", encoding="utf-8").read()
    open(f"{out}/{lang}.license", "w", encoding="utf-8", newline="").write(licence)
PY
ls -l "$out"
