#!/usr/bin/env bash
# Builds the benchmarks as they ship (Release, no sanitizers) and runs each one once with a tiny
# time budget, so none of them rots. The figures it prints are not measurements.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVALA_BUILD_TESTS=OFF \
  -DKORVALA_BUILD_BENCH=ON
cmake --build "$build" -j "$("$root/scripts/build-jobs.sh" 1536)"
export QT_QPA_PLATFORM=offscreen
export TZ=Europe/Istanbul
export KORVALA_BENCH_SMOKE=1
status=0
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
