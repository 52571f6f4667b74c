#!/usr/bin/env bash
# Prints how many compile jobs fit this machine: one a core, but no more than the free memory
# holds at $1 MiB a job (under the sanitizers a library batch takes one to two gigabytes, a
# suite batch two to three).
set -euo pipefail
per_job_mib="${1:-2560}"
cores="$(nproc)"
avail_kib="$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)"
by_memory=$(( avail_kib / 1024 / per_job_mib ))
jobs=$(( by_memory < cores ? by_memory : cores ))
(( jobs >= 1 )) || jobs=1
echo "$jobs"
