#!/usr/bin/env bash
# Fails when a layer includes one it must not depend on: the legacy domain never reaches into
# infrastructure, and config never into the domain. Reads only the #include lines.
set -euo pipefail
app="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src/app}"
status=0
check() {
    local layer="$1" forbidden="$2" found
    found="$(grep -rnE --include='*.h' --include='*.cpp' "^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"<]${forbidden}/" \
        "$app/$layer" || true)"
    if [[ -n "$found" ]]; then
        echo "$layer/ must not include $forbidden/:"
        echo "$found"
        status=1
    fi
}
[[ -d "$app/shared/domain" && -d "$app/shared/config" ]] || { echo "no application sources under $app"; exit 2; }
check shared/domain infrastructure
check text/config domain
check shared/config domain
exit "$status"
