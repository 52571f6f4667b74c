#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the application and starts it with the stand-ins a
# shop's day needs, each a development tool only, stopped when the application ends (data, jobs
# and logs under the user's data folder):
# - the cloud, unless KORVALA_API_BASE_URL names one; it also serves the e-Arşiv portal unless
#   KORVALA_EARSIV_PORTAL_URL names one;
# - a receipt printer (ESC/POS) on 127.0.0.1:9100, unless KORVALA_DEV_RECEIPT_PRINTER names one;
# - a label printer (TSPL) on 127.0.0.1:9101, unless KORVALA_DEV_LABEL_PRINTER names one.
# A fresh home (one with no printer set up yet) prints to those two; --no-printers starts neither
# and builds without that set-up. A taken port gives way to a free one, named on start.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/release"

printer=1
args=()
for arg in "$@"; do
  case "$arg" in
    --printer) printer=1 ;;  # the default; kept for older notes
    --no-printers) printer=0 ;;
    *) args+=("$arg") ;;
  esac
done
receipt_standin=0
label_standin=0
if [ "$printer" = 1 ]; then
  [ -z "${KORVALA_DEV_RECEIPT_PRINTER:-}" ] && receipt_standin=1
  [ -z "${KORVALA_DEV_LABEL_PRINTER:-}" ] && label_standin=1
fi

standin=0
[ -z "${KORVALA_API_BASE_URL:-}" ] && standin=1

"$root/scripts/setup.sh"
# The application as it ships: platform and app_core inside app.so.
# The build also routes a fresh home's receipts and labels to the printers named above (a
# development option, off in every shop's build); --no-printers turns it off again.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVALA_SHARED_LIBS=OFF \
  -DKORVALA_DEV_PRINTER_SETUP="$([ "$printer" = 1 ] && echo ON || echo OFF)"
targets=(korvalaos app)
[ "$standin" = 1 ] && targets+=(korvala-cloud-standin)
[ "$((receipt_standin + label_standin))" -gt 0 ] && targets+=(korvala-printer-standin)
# As many compile jobs as the free memory holds (GCC with debug information: up to two gigabytes
# a batch), and once more with half as many if the kernel killed a compiler all the same.
"$root/scripts/build.sh" "$build" 2048 --target "${targets[@]}"

data="${XDG_DATA_HOME:-$HOME/.local/share}/korvala-standin"
mkdir -p "$data"

pids=()
stop_standins() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_standins EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Starts a stand-in with its output in <name>.out and its log in <name>.log, and sets
# `listening` to what follows "listening " once it answers. Not in a subshell: the trap must
# know every process started.
start_standin() {
  local name="$1"
  shift
  : >"$data/$name.out"
  "$@" >"$data/$name.out" 2>>"$data/$name.log" &
  pids+=("$!")
  local pid="$!"
  listening=""
  for _ in $(seq 200); do
    listening="$(sed -n 's/^listening //p' "$data/$name.out")"
    [ -n "$listening" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "$name stand-in did not start; see $data/$name.log" >&2
      tail -n 5 "$data/$name.log" >&2 || true
      exit 1
    fi
    sleep 0.05
  done
  if [ -z "$listening" ]; then
    echo "$name stand-in gave no address; see $data/$name.log" >&2
    exit 1
  fi
  # A taken port is named with the one used instead.
  grep '^port ' "$data/$name.out" >&2 || true
}

if [ "$standin" = 1 ]; then
  portal_args=()
  [ -z "${KORVALA_EARSIV_PORTAL_URL:-}" ] && portal_args=(--earsiv-portal-port 8788)
  start_standin cloud "$build/korvala-cloud-standin" --port 8787 --data "$data/cloud.sqlite" "${portal_args[@]}"
  export KORVALA_API_BASE_URL="$listening"
  echo "cloud stand-in: $KORVALA_API_BASE_URL (data $data/cloud.sqlite, log $data/cloud.log)"
  if [ "${#portal_args[@]}" -gt 0 ]; then
    KORVALA_EARSIV_PORTAL_URL="$(sed -n 's/^earsiv-portal //p' "$data/cloud.out")"
    export KORVALA_EARSIV_PORTAL_URL
    echo "e-Arşiv portal stand-in: $KORVALA_EARSIV_PORTAL_URL (see korvala-cloud-standin --help for its account)"
  fi
fi
if [ "$receipt_standin" = 1 ]; then
  start_standin printer "$build/korvala-printer-standin" --port 9100 --out "$data/printer-jobs"
  echo "receipt printer stand-in: $listening (jobs in $data/printer-jobs)"
  export KORVALA_DEV_RECEIPT_PRINTER="$listening"
fi
if [ "$label_standin" = 1 ]; then
  start_standin label-printer "$build/korvala-printer-standin" --language tspl --port 9101 --out "$data/label-jobs"
  echo "label printer stand-in: $listening (jobs in $data/label-jobs)"
  export KORVALA_DEV_LABEL_PRINTER="$listening"
fi
if [ "$printer" = 0 ]; then
  unset KORVALA_DEV_RECEIPT_PRINTER KORVALA_DEV_LABEL_PRINTER
fi

status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # Without reset: a display resetting as its last client leaves may miss xvfb-run's end. The
  # screen has room for the whole window, which opens 10 px from the corner.
  xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$build/korvalaos" "${args[@]}" || status=$?
else
  "$build/korvalaos" "${args[@]}" || status=$?
fi
exit "$status"
