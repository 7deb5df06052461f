#!/usr/bin/env bash
# End-to-end tests: node:test drives the test build of the executable through WebKitWebDriver, in a
# virtual X display with a window manager (so that windows really maximise). Build first
# (scripts/build.sh); TLW_BUILD_DIR names another build folder. Runs the files named, or every
# *.test.mjs in tests/e2e.
#
# Files run in TLW_E2E_JOBS lanes at once (default: 2 on a machine with 4 cores or more of which
# half are idle, else 1), each lane with its own display and window manager; every file starts its
# own application with a fresh home. With one lane a file's output streams as it runs; with more, a file's output is
# printed whole when it ends, so files never interleave. A summary lists every file's time and
# result, failures last, and the script fails when any file failed.
#
# A file whose tests are done ends even if something it started still holds its loop open, and a
# test stuck past five minutes fails, so a hang costs one file, not the whole run.
#
# A file that fails runs once more, alone, when the others are done; the summary names it either
# way. A file that passes the second time does not fail the run: these files drive a real window
# whose events now and then arrive late or not at all under load, and the second run tells that
# apart from a fault that stays. Still, a file that needed it may hide a race of its own, so every
# file run twice is listed in e2e-retried.txt in the build folder (written anew by each run, empty
# when none was; CI prints it at its end). Set TLW_E2E_RETRY=0 to fail on the first run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TLW_BUILD_DIR:-$root/build}
export TLW_TEST_BIN="$build/src/shell/tallowby-test"
export TLW_APP_BIN="$build/src/shell/tallowby"
for bin in "$TLW_TEST_BIN" "$TLW_APP_BIN"; do
  [[ -x "$bin" ]] || { echo "missing $bin: build first" >&2; exit 1; }
done
# The virtual display has no GPU: its only GL is Mesa's software rasterizer, in which WebKitGTK's
# GPU painting threads have crashed the web process mid-file. The test runs have Skia paint the
# page's tiles on the CPU instead; the compositor and everything else stay as in the application.
export WEBKIT_SKIA_ENABLE_CPU_RENDERING=1
retried_list="$build/e2e-retried.txt"
rm -f "$retried_list"
cd "$root/tests/e2e"

files=("$@")
if [[ ${#files[@]} -eq 0 ]]; then
  # Largest first: the long files start early, so the lanes end close together.
  mapfile -t files < <(ls -S -- *.test.mjs)
fi
for f in "${files[@]}"; do
  [[ -f $f ]] || { echo "no such test file: $f" >&2; exit 1; }
done

# Two lanes only where the cores are there and idle: on a machine already busy with other work, two
# applications at once slow each other past the cases' waits.
jobs=${TLW_E2E_JOBS:-}
if [[ -z $jobs ]]; then
  jobs=1
  cores=$(nproc)
  load=$(cut -d' ' -f1 /proc/loadavg)
  if ((cores >= 4)) && awk -v l="$load" -v c="$cores" 'BEGIN { exit !(l < c / 2) }'; then
    jobs=2
  fi
fi
if ((jobs > ${#files[@]})); then
  jobs=${#files[@]}
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%s\n' "${files[@]}" >"$work/queue-first"
export TLW_E2E_WORK=$work TLW_E2E_LIVE=$((jobs == 1)) TLW_E2E_PASS=first

# One lane: inside its own display, takes the next file of the queue until none is left. A file is
# taken by creating its claim folder (atomic), so two lanes never run the same file.
lane='
  openbox >/dev/null 2>&1 &
  wm=$!
  trap "kill $wm 2>/dev/null" EXIT
  # Windows maximise only once the window manager runs: wait for it, however long a busy machine
  # takes to start it (it is given up on only when it has ended).
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    kill -0 $wm 2>/dev/null || break
    sleep 0.05
  done
  # The processes still running that carry a mark in their environment (an ended one that is not
  # yet reaped does not count).
  marked() {
    local env pid
    for env in $(grep -lzxF "TLW_E2E_MARK=$1" /proc/[0-9]*/environ 2>/dev/null); do
      pid=${env#/proc/}
      pid=${pid%/environ}
      [[ $(cut -d" " -f3 "/proc/$pid/stat" 2>/dev/null) == [^ZX] ]] && echo "$pid"
    done
  }
  touch "$TLW_E2E_WORK/ready-$1"
  n=0
  while IFS= read -r f; do
    n=$((n + 1))
    mkdir "$TLW_E2E_WORK/claim-$TLW_E2E_PASS-$n" 2>/dev/null || continue
    start=$(date +%s%N)
    # Every process the file starts inherits its mark, so that what it leaves running is found.
    export TLW_E2E_MARK="$TLW_E2E_PASS-$n-$f"
    if ((TLW_E2E_LIVE)); then
      echo "== $f"
      node --test --test-concurrency=1 --test-force-exit --test-timeout=300000 "$f" && rc=0 || rc=$?
    else
      node --test --test-concurrency=1 --test-force-exit --test-timeout=300000 "$f" >"$TLW_E2E_WORK/out-$n" 2>&1 && rc=0 || rc=$?
    fi
    # A file ends what it started. Its last processes may take a moment to follow the application
    # out (its web processes end when they lose it); what still runs after that was left behind:
    # named, ended, and the file fails.
    deadline=$(($(date +%s) + 10))
    while left=$(marked "$TLW_E2E_MARK"); [[ -n $left ]] && (($(date +%s) < deadline)); do
      sleep 0.1
    done
    if [[ -n $left ]]; then
      report="$f left processes running (ended now):"
      for pid in $left; do
        report+="
  $pid $(tr "\0" " " <"/proc/$pid/cmdline" 2>/dev/null)"
      done
      kill -KILL $left 2>/dev/null || true
      echo "$report" >>"$TLW_E2E_WORK/leftovers"
      if ((TLW_E2E_LIVE)); then
        echo "$report" >&2
      else
        echo "$report" >>"$TLW_E2E_WORK/out-$n"
      fi
      rc=1
    fi
    unset TLW_E2E_MARK
    secs=$(( ($(date +%s%N) - start) / 1000000 ))
    result=ok
    ((rc == 0)) || result=FAILED
    printf "%s %d.%03d %s\n" "$f" $((secs / 1000)) $((secs % 1000)) "$result" >>"$TLW_E2E_WORK/results-$TLW_E2E_PASS"
    if ! ((TLW_E2E_LIVE)); then
      {
        flock 9
        echo "== $f ($result, $((secs / 1000)) s)"
        cat "$TLW_E2E_WORK/out-$n"
      } 9>"$TLW_E2E_WORK/print.lock"
    fi
  done <"$TLW_E2E_WORK/queue-$TLW_E2E_PASS"
'

# Runs the files of queue-$TLW_E2E_PASS in $1 lanes. The lanes start one after the other:
# xvfb-run -a picks a free display by looking, so two starting at the same moment could pick the
# same one.
run_lanes() {
  local pids=() i status=0
  for ((i = 1; i <= $1; i++)); do
    rm -f "$work/ready-$i"
    xvfb-run -a -s "-screen 0 1600x1000x24" bash -c "$lane" lane "$i" &
    pids+=($!)
    while [[ ! -f $work/ready-$i ]] && kill -0 "${pids[-1]}" 2>/dev/null; do
      sleep 0.05
    done
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || status=1
  done
  return "$status"
}

status=0
run_lanes "$jobs" || status=1
: >"$retried_list"

echo "== end-to-end files: seconds and result (${jobs} at once)"
touch "$work/results-first"
sort -k2 -n -r "$work/results-first" | awk '{ printf "%8s  %-7s %s\n", $2, $3, $1 }'
failed=$(awk '$3 != "ok" { print $1 }' "$work/results-first")
ran=$(wc -l <"$work/results-first")
if ((ran != ${#files[@]})); then
  echo "end-to-end: only $ran of ${#files[@]} files ran" >&2
  status=1
fi
if [[ -n $failed && ${TLW_E2E_RETRY:-1} != 0 ]]; then
  echo "== end-to-end: failed the first time, run again alone:" $failed
  printf '%s\n' $failed >"$work/queue-second"
  export TLW_E2E_PASS=second TLW_E2E_LIVE=1
  run_lanes 1 || true
  touch "$work/results-second"
  again=() passed=()
  for f in $failed; do
    if awk -v f="$f" '$1 == f && $3 == "ok" { found = 1 } END { exit !found }' "$work/results-second"; then
      passed+=("$f")
    else
      again+=("$f")
    fi
  done
  if ((${#passed[@]})); then
    echo "end-to-end: failed once, then passed (the first run's output is above):" "${passed[@]}" >&2
    printf '%s: failed once, then passed\n' "${passed[@]}" >>"$retried_list"
  fi
  if ((${#again[@]})); then
    printf '%s: failed twice\n' "${again[@]}" >>"$retried_list"
  fi
  echo "end-to-end: the files run twice are listed in $retried_list"
  failed=${again[*]}
fi
if [[ -s $work/leftovers ]]; then
  echo "== end-to-end: processes left running by a file, ended by this script:" >&2
  cat "$work/leftovers" >&2
else
  echo "end-to-end: no file left a process running"
fi
if [[ -n $failed ]]; then
  echo "end-to-end: failed:" $failed >&2
  status=1
fi
exit "$status"
