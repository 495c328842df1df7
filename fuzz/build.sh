#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and the address and undefined-behaviour
# sanitizers, in a build folder of their own (default: build-fuzz beside fuzz/).
#   fuzz/build.sh [BUILD_FOLDER]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
folder="${1:-$root/build-fuzz}"
compiler="$(command -v clang++-14 || command -v clang++ || true)"
if [ -z "$compiler" ]; then
  echo "fuzz/build.sh: clang++ not found (scripts/deps.sh fuzz installs it)" >&2
  exit 1
fi
cmake -S "$root/fuzz" -B "$folder" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
cmake --build "$folder" -j "${VLM_JOBS:-2}"
