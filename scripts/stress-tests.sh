#!/usr/bin/env bash
# Runs the built test suite with every core busy, several times over, so that a test that passes
# only on a quiet machine shows up here before it does on a shared CI machine. A developer's
# check, not part of .ci/run. Build first (scripts/test.sh, or the build folder given).
#
#   scripts/stress-tests.sh [-j JOBS] [-r RUNS] [-c CPUS] [-b BURNERS] [-R REGEX] [BUILD_DIR]
#
#   -j JOBS     suites at once (ctest -j); default: the number of cores used
#   -r RUNS     how many times the suite runs; default 3
#   -c CPUS     a taskset core list (e.g. 0-1): suites and burners share only these cores
#   -b BURNERS  busy loops beside the suites; default: one per core used
#   -R REGEX    only the suites whose names match (ctest -R)
#   BUILD_DIR   default build/test
#
# Prints each run's result and time; exits non-zero when any run failed. The busy loops are
# stopped on every way out.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

jobs=""
runs=3
cpus=""
burners=""
regex=""
usage() { sed -n '6,14p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; exit 2; }
while getopts "j:r:c:b:R:h" option; do
  case "$option" in
    j) jobs="$OPTARG" ;;
    r) runs="$OPTARG" ;;
    c) cpus="$OPTARG" ;;
    b) burners="$OPTARG" ;;
    R) regex="$OPTARG" ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
build="${1:-$root/build/test}"
[ -f "$build/CTestTestfile.cmake" ] || { echo "no built suite in $build: run scripts/test.sh first" >&2; exit 2; }
for number in "$runs" ${jobs:+"$jobs"}; do
  [[ "$number" =~ ^[1-9][0-9]*$ ]] || { echo "not a positive number: $number" >&2; exit 2; }
done
[[ -z "$burners" || "$burners" =~ ^[0-9]+$ ]] || { echo "not a number: $burners" >&2; exit 2; }

pinned=()
if [ -n "$cpus" ]; then
  command -v taskset >/dev/null || { echo "taskset is missing (util-linux)" >&2; exit 2; }
  pinned=(taskset -c "$cpus")
  cores="$("${pinned[@]}" nproc)"
else
  cores="$(nproc)"
fi
jobs="${jobs:-$cores}"
burners="${burners:-$cores}"

burner_pids=()
stop_burners() {
  local pid
  for pid in "${burner_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${burner_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  burner_pids=()
}
trap stop_burners EXIT
trap 'exit 130' INT TERM
for ((burner = 0; burner < burners; ++burner)); do
  "${pinned[@]}" bash -c 'while :; do :; done' &
  burner_pids+=("$!")
done
echo "stress: $burners busy loops${cpus:+ on cores $cpus}, ctest -j$jobs, $runs runs, $build"

export QT_QPA_PLATFORM=offscreen
export TZ=Europe/Istanbul
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=0
for run in $(seq "$runs"); do
  log="$build/stress-run-$run.log"
  started=$SECONDS
  if (cd "$build" && "${pinned[@]}" ctest --output-on-failure -j "$jobs" --timeout 600 ${regex:+-R "$regex"}) >"$log" 2>&1; then
    result="passed"
  else
    result="FAILED ($(grep -c '(Failed)\|(Timeout)\|(SEGFAULT)\|(Subprocess aborted)\|(Child aborted)' "$log" || true) suites; $log)"
    failed=$((failed + 1))
  fi
  echo "stress run $run/$runs: $result in $((SECONDS - started)) s"
  grep -E '^\s+[0-9]+ - .*\((Failed|Timeout|SEGFAULT|Subprocess aborted|Child aborted)\)' "$log" || true
done
echo "stress: $((runs - failed)) of $runs runs passed"
[ "$failed" -eq 0 ]
