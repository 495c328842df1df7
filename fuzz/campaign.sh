#!/usr/bin/env bash
# Runs the fuzz targets one after another, each for SECONDS: it replays the checked-in
# corpus fuzz/corpus/<target>/ and then mutates it. New inputs go to a working corpus in
# the build folder, never into fuzz/corpus; an input that crashes, hangs (10 s), leaks or
# breaks a property is saved as <build>/campaign/<target>/crash-*, and the run fails.
#   fuzz/campaign.sh SECONDS [TARGET...]   (targets: object_file type_library text dictionary)
# Builds first (fuzz/build.sh) unless VLM_FUZZ_PREBUILT=1; VLM_FUZZ_BUILD names the folder
# of the targets (default build/fuzz/fuzz). Each run's count of executions and coverage is
# added to <build>/campaign/ledger.txt.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:?usage: campaign.sh SECONDS [TARGET...]}"
shift
build="${VLM_FUZZ_BUILD:-$root/build/fuzz/fuzz}"
if [ "${VLM_FUZZ_PREBUILT:-0}" != 1 ]; then
  bash "$root/fuzz/build.sh" >/dev/null || exit 1
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=()
  for exe in "$build"/fuzz_*; do
    [ -x "$exe" ] && targets+=("$(basename "$exe" | sed 's/^fuzz_//')")
  done
fi

failed=0
for target in "${targets[@]}"; do
  exe="$build/fuzz_$target"
  seeds="$root/fuzz/corpus/$target"
  work="$build/campaign/$target"
  mkdir -p "$work/corpus" "$seeds"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
           -artifact_prefix="$work/" -max_len=65536)
  [ -f "$root/fuzz/$target.dict" ] && options+=(-dict="$root/fuzz/$target.dict")
  log="$work/last.log"
  "$exe" "${options[@]}" "$work/corpus" "$seeds" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1)
  echo "$(date -u +%FT%TZ) fuzz_$target exit=$status runs=${runs:-0} ${cov:-cov: ?}" >>"$build/campaign/ledger.txt"
  if [ $status -eq 0 ]; then
    echo "fuzz_$target: ${runs:-?} runs in ${seconds}s, ${cov:-cov: ?}, no finding"
  else
    failed=1
    echo "fuzz_$target: FINDING (exit $status) after ${runs:-?} runs; log $log"
    grep -E 'ERROR|SUMMARY|property failed|Test unit written' "$log" | head -20
  fi
done
exit $failed
