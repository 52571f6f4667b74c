#!/usr/bin/env bash
# build.sh FOLDER MIB [cmake --build options...]: builds FOLDER with as many jobs as the free
# memory holds at MIB a job (scripts/build-jobs.sh). A compiler the kernel killed for lack of
# memory stops the build once: it runs again, saying so, with half the jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$1"
per_job_mib="$2"
shift 2
jobs="$("$root/scripts/build-jobs.sh" "$per_job_mib")"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

run() {
  local status=0
  cmake --build "$build" -j "$1" "${@:2}" 2>&1 | tee "$log" || status="${PIPESTATUS[0]}"
  return "$status"
}

status=0
run "$jobs" "$@" || status=$?
[ "$status" = 0 ] && exit 0
# GCC's and clang's words for a compiler killed by a signal, and a step itself killed (137).
if [ "$status" = 137 ] || grep -qE "Killed signal terminated program|command: Killed|failed due to signal|terminated with signal 9" "$log"; then
  half=$(( jobs / 2 ))
  (( half >= 1 )) || half=1
  echo "build: a compiler was killed for lack of memory; building again with $half jobs instead of $jobs" >&2
  status=0
  run "$half" "$@" || status=$?
fi
exit "$status"
