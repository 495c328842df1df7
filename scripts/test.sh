#!/usr/bin/env bash
# Builds and tests every leg: the Linux build, the Windows cross build whose tests run under
# wine, the Linux build with the address and undefined-behaviour sanitizers, and the fuzz
# targets (clang), each fuzzed for a minute. Each leg is a preset of CMakePresets.json,
# configured, built and run through ctest in its folder build/<leg>/ (warnings are errors
# there); all legs run, and the script fails when any of them failed.
#   test.sh [LEG...]   (default: every leg)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

# One line a leg: name (its preset) | package group (scripts/deps.sh).
legs=(
  "linux|linux"
  "windows|windows"
  "sanitize|linux"
  "fuzz|fuzz"
)

selected=("$@")
chosen=()
groups=()
for leg in "${legs[@]}"; do
  IFS='|' read -r name group <<<"$leg"
  if [ ${#selected[@]} -eq 0 ] || [[ " ${selected[*]} " == *" $name "* ]]; then
    chosen+=("$leg")
    groups+=("$group")
  fi
done
if [ ${#chosen[@]} -eq 0 ]; then
  echo "test.sh: no such leg: $*" >&2
  exit 2
fi

# Everything the chosen legs need, installed in one go.
start=$SECONDS
bash scripts/deps.sh "${groups[@]}" || exit 1
echo "=== packages ready in $((SECONDS - start))s"

jobs=${VLM_JOBS:-2}
failed=()
summary=()
for leg in "${chosen[@]}"; do
  IFS='|' read -r name group <<<"$leg"
  echo "=== $name: build/$name"
  start=$SECONDS
  status=0
  cmake --preset "$name" || status=$?
  if [ $status -eq 0 ]; then
    cmake --build --preset "$name" -j "$jobs" || status=$?
  fi
  if [ $status -eq 0 ]; then
    ctest --preset "$name" -j "$jobs" || status=$?
  fi
  took=$((SECONDS - start))
  if [ $status -eq 0 ]; then
    summary+=("$name: passed in ${took}s")
  else
    summary+=("$name: FAILED in ${took}s")
    failed+=("$name")
  fi
done

echo "=== summary"
printf '%s\n' "${summary[@]}"
[ ${#failed[@]} -eq 0 ]
