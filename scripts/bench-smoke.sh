#!/usr/bin/env bash
# Builds the application's Release configuration with GCC, tests and benchmarks both on (the
# layers shared, as the suites link them), runs the whole suite there, where the optimiser and a
# plain allocator show faults the sanitized build hides, then runs each benchmark once with a
# tiny time budget, so that no configuration rots. The figures it prints are not measurements.
# KORVALA_RELEASE_SUITES=0 leaves the suite out (the build and the benchmarks still run).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
build="$root/build/both"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVALA_BUILD_TESTS=ON \
  -DKORVALA_BUILD_BENCH=ON -DKORVALA_SUITE_COMPILE_JOBS="$("$root/scripts/build-jobs.sh" 2560)"
"$root/scripts/build.sh" "$build" 1536
export QT_QPA_PLATFORM=offscreen
export TZ=Europe/Istanbul
status=0
# Without the sanitizers a suite holds far less than the test command's 1.75 GB.
if [ "${KORVALA_RELEASE_SUITES:-1}" != 0 ]; then
  (cd "$build" && ctest --output-on-failure -j "$("$root/scripts/build-jobs.sh" 1024)" --timeout 600) || status=1
fi
export KORVALA_BENCH_SMOKE=1
for bench in "$build"/bench/bench_*; do
  [ -x "$bench" ] && [ -f "$bench" ] || continue
  name="$(basename "$bench")"
  # The growth bench is a plain program with a quick mode of its own; the others take Google
  # Benchmark's flags or none.
  args=(--benchmark_min_time=0.001)
  [ "$name" = bench_growth_bench ] && args=(--quick)
  start=$SECONDS
  # A bench that hangs fails here, not at the end of the whole run.
  if timeout 600 "$bench" "${args[@]}" >"$build/$name.out" 2>&1; then
    echo "bench $name passed in $((SECONDS - start)) s"
  else
    echo "bench $name FAILED after $((SECONDS - start)) s:"
    tail -n 20 "$build/$name.out"
    status=1
  fi
done
exit "$status"
