#!/usr/bin/env bash
# Builds the tool for Linux and runs it on the example shipped in examples/: the text
# form of examples/example.bin goes to build/linux/example.txt. Without that example the
# tool shows its usage text.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh linux
cmake --preset linux >/dev/null
cmake --build --preset linux -j "${VLM_JOBS:-2}" --target VLMBinTool
tool=build/linux/VLMBinTool

if [ -f examples/example.bin ]; then
  echo "\$ $tool gentext examples/example.bin build/linux/example.txt"
  "$tool" gentext examples/example.bin build/linux/example.txt
  echo "--- build/linux/example.txt, first lines:"
  head -n 40 build/linux/example.txt
else
  echo "\$ $tool"
  status=0
  "$tool" || status=$?
  # Exit status 2: the usage text was printed, as asked.
  [ $status -eq 2 ]
fi
