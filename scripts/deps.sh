#!/usr/bin/env bash
# Installs with apt-get the Debian packages that building and testing need, and only the
# ones that are missing; apt-get update runs once, and only when something is missing.
#   deps.sh [GROUP...]   (default: all)
#   linux    the native build and its tests
#   windows  the cross build for 64-bit Windows and wine to run its tests
#   fuzz     clang with libFuzzer and the sanitizer runtimes, for the fuzz targets
#   bench    protoc and GNU time, for bench/run (not part of "all")
set -euo pipefail

linux=(cmake ninja-build g++ libgtest-dev python3)
windows=(cmake ninja-build python3 googletest g++-mingw-w64-x86-64-posix wine wine64)
fuzz=(cmake ninja-build python3 clang-14 libclang-rt-14-dev)
bench=(cmake ninja-build g++ python3 protobuf-compiler time)
wanted=()
for group in "${@:-all}"; do
  case "$group" in
    linux) wanted+=("${linux[@]}") ;;
    windows) wanted+=("${windows[@]}") ;;
    fuzz) wanted+=("${fuzz[@]}") ;;
    bench) wanted+=("${bench[@]}") ;;
    all) wanted+=("${linux[@]}" "${windows[@]}" "${fuzz[@]}") ;;
    *) echo "usage: deps.sh [linux|windows|fuzz|bench|all]..." >&2; exit 2 ;;
  esac
done

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  if [ "$status" != "install ok installed" ] && [[ " ${missing[*]} " != *" $package "* ]]; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "deps.sh: missing packages: ${missing[*]}; install them as root" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
