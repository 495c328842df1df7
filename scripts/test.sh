#!/usr/bin/env bash
# Builds and tests every leg: the Linux build, then the Windows cross build whose tests run
# under wine. Each leg is configured, built and run through ctest in a folder of its own;
# all legs run, and the script fails when any of them failed.
#   test.sh [LEG...]   (default: every leg)
set -uo pipefail
cd "$(dirname "$0")/.."

# name | build folder | deps group | extra cmake arguments
legs=(
  "linux|build-linux|linux|"
  "windows|build-windows|windows|-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake"
)

selected=("$@")
jobs=${VLM_JOBS:-2}
failed=()
summary=()
for leg in "${legs[@]}"; do
  IFS='|' read -r name folder group extra <<<"$leg"
  if [ ${#selected[@]} -gt 0 ] && [[ " ${selected[*]} " != *" $name "* ]]; then
    continue
  fi
  echo "=== $name: $folder"
  start=$SECONDS
  status=0
  bash scripts/deps.sh "$group" || status=$?
  if [ $status -eq 0 ]; then
    # shellcheck disable=SC2086
    cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release $extra || status=$?
  fi
  if [ $status -eq 0 ]; then
    cmake --build "$folder" -j "$jobs" || status=$?
  fi
  if [ $status -eq 0 ]; then
    ctest --test-dir "$folder" --output-on-failure -j "$jobs" || status=$?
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
if [ ${#summary[@]} -eq 0 ]; then
  echo "no such leg: $*" >&2
  exit 2
fi
[ ${#failed[@]} -eq 0 ]
