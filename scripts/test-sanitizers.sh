#!/usr/bin/env bash
# Builds every C++ target with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/
# and runs the C++ tests and command cases there with CTest: a bad read or write, a leak, or
# undefined behaviour fails the test that caused it. Run by hand (it builds everything a second
# time and runs a few times slower); scripts/test.sh leaves it out. Arguments go to ctest, e.g.
# `scripts/test-sanitizers.sh -R palettes_test`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-sanitize"
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"

# What the build needs besides CMake, as scripts/build.sh makes it: the embedded front end, the
# fixtures and the typesetting engine.
"$root/scripts/build-frontend.sh"
"$root/scripts/gen-fixtures.sh"
"$root/scripts/build-engine.sh"

# Leaks of the libraries we call (GLib's and fontconfig's caches live until exit) are theirs.
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0"
# The cases that fix the clock start tlw-cmd (and the backup test) with faketime's library preloaded,
# which puts it before the sanitizer's runtime: AddressSanitizer would refuse to start. Its check of
# that order is turned off; what it reports is unchanged.
export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1:verify_asan_link_order=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Unoptimised, with line tables only: the cheapest build whose reports still name files and lines.
# Warnings stay warnings here: the instrumented code draws false ones (a range the optimiser would
# have narrowed); scripts/build.sh is where a warning fails.
if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTLW_WERROR=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
fi
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
