#!/usr/bin/env bash
# Builds and tests every leg: the Linux build, then the Windows cross build whose tests run
# under wine. Each leg is configured, built and run through ctest in a folder of its own;
# all legs run, and the script fails when any of them failed.
#   test.sh [LEG...]   (default: every leg)
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

# One line a leg: name | build folder | package group (scripts/deps.sh) | extra cmake
# arguments (they come after -DCMAKE_BUILD_TYPE=Release and may override it).
legs=(
  "linux|build-linux|linux|"
  "windows|build-windows|windows|-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake"
)

selected=("$@")
chosen=()
groups=()
for leg in "${legs[@]}"; do
  IFS='|' read -r name folder group extra <<<"$leg"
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
  IFS='|' read -r name folder group extra <<<"$leg"
  echo "=== $name: $folder"
  start=$SECONDS
  status=0
  # shellcheck disable=SC2086
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release $extra || status=$?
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
[ ${#failed[@]} -eq 0 ]
