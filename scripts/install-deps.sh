#!/usr/bin/env bash
# Installs every Debian package the build, the application and the tests need; the one list.
# Runs as root on Debian 12; installs only what is missing.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config git ca-certificates
  clang-format  # scripts/format.sh, and the formatting check of the test command
  # back-end libraries
  libsqlite3-dev sqlite3 nlohmann-json3-dev libssl-dev libicu-dev libpcre2-dev
  libhunspell-dev libzip-dev zlib1g-dev libjpeg62-turbo-dev libpng-dev libwebp-dev libstb-dev
  libbrotli-dev libcairo2-dev libpango1.0-dev libfreetype-dev libfontconfig-dev
  libpoppler-glib-dev  # preview pages drawn from the typeset PDF
  # shell
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
  librsvg2-common  # the SVG image loader that draws the window icon from the favicon
  # updater: TLS for downloads, and the tools its tests use
  glib-networking openssl minisign python3
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth webkit2gtk-driver
  openbox x11-utils  # end-to-end: a window manager so windows maximise, xprop to wait for it
  python3-ahocorasick  # the scanner benchmark's comparison (bench/scanner/ahocorasick_bench.py)
  festlex-cmu  # the lexicon the syllable dictionary is made from, and its oracle (tests/analysis/oracle_test.py)
  faketime  # fixed clocks and time zones for the command cases (local day, session gaps)
  imagemagick libimage-exiftool-perl webp  # image fixtures made and checked at test time (convert, identify, exiftool, cwebp)
  zip unzip libxml2-utils  # the ZIP layer's and the EPUB check's judges (zipinfo, unzip -t, xmllint)
  epubcheck  # the EPUB check's cases compare their verdicts with epubcheck's (Java, run in parallel)
  hunspell wordnet-base  # the spelling oracle: the hunspell command on the carried dictionaries, over WordNet's gloss words
  wordnet  # the thesaurus oracle: the wn command on the carried WordNet files (src/data/wordnet, from wordnet-base)
  pandoc  # the EPUB export's cases read the exported books' text back; the import cases make files
  libreoffice-writer-nogui  # the import cases make their DOCX, ODT and EPUB files with it and pandoc
  clang libclang-rt-14-dev  # libFuzzer for the chapter document reader's fuzz harness (run by hand)
  ripgrep hyperfine  # the text search's oracle (match counts, tests/scanner and check-corpus) and its benchmark peer
  # typesetting tests: the fixture font folder's EB Garamond, the system Liberation Serif faces, and
  # the judges of generated PDF (pdfinfo, pdftotext; qpdf --check)
  fonts-liberation2 fonts-ebgaramond poppler-utils qpdf
  # front end: the typing sounds are generated with sox
  sox
  xclip  # end-to-end: reads back what the editor's palette panel wrote to the clipboard
)

# One query for the whole list (one per package takes seconds): the names that are installed.
declare -A installed=()
while read -r name state; do
  [[ $state == "install ok installed" ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [[ -n ${installed[$p]:-} ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Node.js may come from another repository (its own npm inside), so it is judged by the commands.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  apt-get install -y -q --no-install-recommends nodejs npm
fi

# The front end needs Node.js 20 or later; Debian 12's own is older, so fetch a newer one from the
# npm registry when that is all there is.
node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if ((node_major < 20)); then
  npm install -g node@20
  hash -r
fi
