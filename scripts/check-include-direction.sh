#!/usr/bin/env bash
# The application's layers and what each may include; the libraries of src/app/CMakeLists.txt
# enforce the same rules, this states them. A layer is the first folder under src/app, and an
# include is resolved against the layers' folders (the spelling of a path does not change when
# its file changes layer). Reads only the #include lines.
set -euo pipefail
app="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src/app}"

# layer:   the layers it may include besides its own (inward only; platform/ is open to all)
declare -A may=(
    [text]=""                                   # Turkish folding, number formatting, ids
    [shared]="text"                             # legacy domain: entities, interfaces, events, rules
    [legacy]="shared text"                      # the legacy engine: databases, repositories, services
    [core]="legacy shared text"                 # the core engine, and what spans both engines' files
    [printing]="legacy shared text"             # receipt and label rendering, transports, the queue
    [devices]="shared text"                     # scale, terminal and scanner adapters
    [sync]="core legacy shared text"            # the cloud sync of both engines, realtime
    [wiring]="sync printing devices core legacy shared text"   # providers, start-up, routing
    [screens]="wiring sync printing devices core legacy shared text"  # presentation, router, theme
)
layers=(text shared legacy core printing devices sync wiring screens)

for layer in "${layers[@]}"; do
    [[ -d "$app/$layer" ]] || { echo "no layer folder $app/$layer"; exit 2; }
done

# Which layer holds an included path; empty when none does (system and platform headers).
owner() {
    local path="$1" layer
    for layer in "${layers[@]}"; do
        if [[ -e "$app/$layer/$path" ]]; then echo "$layer"; return; fi
    done
    return 0
}

status=0
for layer in "${layers[@]}"; do
    allowed=" $layer ${may[$layer]} "
    while IFS=: read -r file line text; do
        [[ "$text" =~ \"([^\"]+)\" ]] || continue
        path="${BASH_REMATCH[1]}"
        target="$(owner "$path")"
        if [[ -n "$target" && "$allowed" != *" $target "* ]]; then
            echo "${file#"$app/"}:$line: $layer must not include $target ($path)"
            status=1
        fi
    done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$app/$layer" \
        | grep -v '"platform/' || true)
done
# Within the screens, presentation reaches the cloud through the domain's interfaces (the
# wiring hands in their implementations), never through the HTTP client's folder.
while IFS=: read -r file line text; do
    [[ "$text" =~ \"([^\"]+)\" ]]
    echo "${file#"$app/"}:$line: presentation must not include the network client (${BASH_REMATCH[1]})"
    status=1
done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"infrastructure/network/' \
    "$app/screens/presentation" || true)
exit "$status"
