#!/usr/bin/env bash
# Generates the typing sounds and the sprint sounds with sox, deterministically, into the given
# folder (default frontend/static/sounds): key-sounds/<set>/*.wav, key-sounds/manifest.json and
# sprints/*.wav. Does nothing when the folder was made by this same script.
# Formats: PCM WAV, 2 channels, 44,100 Hz, 24-bit; the "bops" return sound 16-bit; the sprint-end
# sound 96,000 Hz.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/frontend/static/sounds}
self_sum=$(sha256sum "$0" | cut -d' ' -f1)
if [[ -f $out/.generated && $(cat "$out/.generated") == "$self_sum" ]]; then
  exit 0
fi
command -v sox >/dev/null || { echo "gen-sounds: sox is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
keys="$tmp/key-sounds"
mkdir -p "$keys/bops" "$keys/clicky-clacky" "$keys/typewriter" "$tmp/sprints"

# sox -R: repeatable noise, so the same script always writes the same files.
sx() { sox -R "$@"; }

# Duration in seconds of file i (1..n) spread evenly over lo..hi milliseconds, kept 1 ms inside
# the range so that rounding to whole samples never leaves it.
dur() { awk -v i="$1" -v n="$2" -v lo="$3" -v hi="$4" 'BEGIN { lo += 1; hi -= 1; d = (n > 1) ? lo + (hi - lo) * (i - 1) / (n - 1) : lo; printf "%.3f", d / 1000 }'; }

# A short percussive click: filtered noise with a fast attack and an exponential-like tail.
click() { # file seconds lowcut highcut gain
  local f=$1 d=$2 lo=$3 hi=$4 g=$5
  sx -n -r 44100 -c 2 -b 24 "$f" synth "$d" whitenoise synth "$d" sine amod 30 \
    gain -12 highpass "$lo" lowpass "$hi" fade q 0.002 "$d" "$(awk -v d="$d" 'BEGIN { printf "%.3f", d * 0.85 }')" \
    gain -n "$g"
}

# A soft tonal blip ("bops").
bop() { # file seconds frequency
  sx -n -r 44100 -c 2 -b 24 "$1" synth "$2" sine "$3" sine "$(awk -v f="$3" 'BEGIN { print f * 2 }')" \
    fade q 0.003 "$2" "$(awk -v d="$2" 'BEGIN { printf "%.3f", d * 0.8 }')" gain -n -8
}

for i in $(seq 1 10); do bop "$keys/bops/stroke$i.wav" "$(dur "$i" 10 75 125)" $((420 + i * 37)); done
for i in $(seq 1 4); do bop "$keys/bops/space$i.wav" "$(dur "$i" 4 63 74)" $((260 + i * 23)); done
sx -n -r 44100 -c 2 -b 16 "$keys/bops/return1.wav" synth 1.28 sine 660 sine 990 \
  fade q 0.005 1.28 1.1 gain -n -8

for i in $(seq 1 10); do click "$keys/clicky-clacky/stroke$i.wav" "$(dur "$i" 10 148 204)" $((1500 + i * 90)) 9000 -6; done
for i in $(seq 1 4); do click "$keys/clicky-clacky/space$i.wav" "$(dur "$i" 4 156 197)" $((600 + i * 60)) 5000 -5; done

for i in $(seq 1 8); do click "$keys/typewriter/stroke$i.wav" "$(dur "$i" 8 125 187)" $((900 + i * 70)) 7000 -4; done
for i in $(seq 1 5); do click "$keys/typewriter/space$i.wav" "$(dur "$i" 5 149 221)" $((400 + i * 50)) 4000 -4; done
# The carriage return: a bell, then the carriage sliding back.
sx -n -r 44100 -c 2 -b 24 "$tmp/bell.wav" synth 0.6 sine 2100 sine 4200 fade q 0.002 0.6 0.55 gain -n -10
sx -n -r 44100 -c 2 -b 24 "$tmp/slide.wav" synth 1.185 brownnoise highpass 200 lowpass 2500 \
  fade q 0.05 1.185 0.3 gain -n -8
sx "$tmp/bell.wav" "$tmp/slide.wav" -b 24 "$keys/typewriter/return1.wav"

# Sprint sounds: a clock's tick-tock and a three-note chime.
sx -n -r 44100 -c 2 -b 24 "$tmp/tick.wav" synth 0.04 whitenoise gain -12 highpass 3000 fade q 0.001 0.04 0.035 gain -n -6 pad 0 0.335
sx -n -r 44100 -c 2 -b 24 "$tmp/tok.wav" synth 0.04 whitenoise bandpass 1200 400 fade q 0.001 0.04 0.035 gain -n -6 pad 0 0.335
sx "$tmp/tick.wav" "$tmp/tok.wav" "$tmp/pair.wav"
sx "$tmp/pair.wav" -b 24 "$tmp/sprints/tick-tok.wav" repeat 6 trim 0 5.25
sx -n -r 96000 -c 2 -b 24 "$tmp/sprints/sprint-finished.wav" synth 2.224 sine 523.25 sine 659.25 sine 783.99 \
  fade q 0.01 2.224 1.6 gain -n -6

# The manifest lists each set's files in ascending byte order of their names.
list() { (cd "$keys/$1" && ls -1 "$2"*.wav 2>/dev/null | LC_ALL=C sort | awk 'BEGIN{ORS=""} {printf "%s\"%s\"", (NR>1?", ":""), $0}'); }
set_json() { # id label categories...
  local id=$1 label=$2; shift 2
  local files cats="" sep=""
  files=$(cd "$keys/$id" && ls -1 *.wav | LC_ALL=C sort | awk 'BEGIN{ORS=""} {printf "%s\"%s\"", (NR>1?", ":""), $0}')
  for c in "$@"; do cats+="$sep\"$c\": [$(list "$id" "$c")]"; sep=", "; done
  printf '    {"id": "%s", "label": "%s", "files": [%s], "categories": {%s}}' "$id" "$label" "$files" "$cats"
}
{
  echo '{'
  echo '  "sets": ['
  set_json bops "Bops" return space stroke; echo ','
  set_json clicky-clacky "Clicky Clacky" space stroke; echo ','
  set_json typewriter "Typewriter" return space stroke; echo
  echo '  ]'
  echo '}'
} >"$keys/manifest.json"

rm -f "$tmp/"*.wav
# Empty placeholder files that the asset layout keeps in two set folders.
: >"$keys/bops/.gitkeep"
: >"$keys/clicky-clacky/.gitkeep"
rm -rf "$out"
mkdir -p "$(dirname "$out")"
cp -r "$tmp" "$out"
chmod -R u+rwX,go+rX "$out"
echo "$self_sum" >"$out/.generated"
