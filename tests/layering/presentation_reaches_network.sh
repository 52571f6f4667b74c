#!/usr/bin/env bash
# The include script refuses a presentation file that includes the HTTP client, and accepts the
# same include from the wiring: run on a scratch tree of empty layers.
set -euo pipefail
script="$1"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
for layer in text shared legacy core printing devices sync wiring screens; do mkdir -p "$tree/$layer"; done
mkdir -p "$tree/legacy/infrastructure/network" "$tree/screens/presentation/controllers" "$tree/wiring/providers"
touch "$tree/legacy/infrastructure/network/api_client.h"
echo '#include "infrastructure/network/api_client.h"' > "$tree/wiring/providers/cloud_providers.cpp"
"$script" "$tree" || { echo "the wiring's include was refused"; exit 1; }
echo '#include "infrastructure/network/api_client.h"' > "$tree/screens/presentation/controllers/form.cpp"
if output="$("$script" "$tree")"; then
    echo "a presentation include of the network client passed"
    exit 1
fi
[[ "$output" == *"controllers/form.cpp:1: presentation must not include the network client"* ]] || { echo "$output"; exit 1; }
