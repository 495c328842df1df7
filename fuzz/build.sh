#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and the address and undefined-behaviour
# sanitizers: the "fuzz" preset, in build/fuzz (the targets land in build/fuzz/fuzz/).
#   fuzz/build.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
if ! command -v clang++-14 >/dev/null; then
  echo "fuzz/build.sh: clang++-14 not found (scripts/deps.sh fuzz installs it)" >&2
  exit 1
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${VLM_JOBS:-2}"
