#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds with the sanitizers and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
build="$root/build/test"
# The benchmarks are timed without the sanitizers (scripts/bench-smoke.sh).
# Clang builds the sanitized tree in about half of GCC's processor time and memory; the
# application's Release build and the benchmarks stay on GCC.
# Under clang a suite's batch takes up to 1.6 gigabytes (the product record's readers batch eight
# at most), a library's batch up to one and a half: the suites' batches get the memory's share of
# their own, everything else the rest.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKORVALA_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKORVALA_BUILD_TESTS=ON -DKORVALA_BUILD_BENCH=OFF \
  -DKORVALA_SUITE_COMPILE_JOBS="$("$root/scripts/build-jobs.sh" 1792)"
"$root/scripts/build.sh" "$build" 1536
export QT_QPA_PLATFORM=offscreen
export TZ=Europe/Istanbul
# The sanitizers' reading of a shared library's thread-local blocks (GCC 12) now and then takes a
# heap block for a header and crashes the leak check at exit; off, the leak check still runs.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
# A suite under the sanitizers holds up to about 1.7 GB (a day shard, beside its stand-ins), most
# far less: eight at once held 10.6 GB at most. As many at once as the memory holds at 1.75 GB.
ctest --output-on-failure -j "$("$root/scripts/build-jobs.sh" 1792)" --timeout 600
