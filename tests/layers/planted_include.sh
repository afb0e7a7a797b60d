#!/usr/bin/env bash
# A base file that includes the engine must be refused by scripts/check-layers, by name.
set -uo pipefail
check=$(dirname "$0")/../../scripts/check-layers
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/base" "$tree/engine"
printf '#include "base/Ok.h"\n' >"$tree/engine/Engine.h"
printf '#include <string>\n#include "engine/Engine.h"\n' >"$tree/base/Planted.cpp"
out=$("$check" "$tree" 2>&1) && { echo "planted upward include passed the check"; exit 1; }
expected="$tree/base/Planted.cpp:2: layer 'base' includes \"engine/Engine.h\" of layer 'engine' above it"
grep -qxF "$expected" <<<"$out" || { echo "unexpected report: $out"; exit 1; }
echo "planted upward include refused"
