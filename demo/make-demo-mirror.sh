#!/usr/bin/env bash
# Writes demo-mirror.zip, a small mirror archive of bundles for two part model
# numbers, with the simulator: the same archive layout a pull produces.
# Usage: make-demo-mirror.sh <path of the ridorivo simulator> [output folder]
set -euo pipefail
sim=${1:?path of the ridorivo simulator}
out=${2:-$(dirname "$0")}
cd "$out"
RIDORIVO_SIM_SCENARIO= "$sim" -c BundleSync --no_banner --action pull_all \
  --ppm SYS-A221-TN,SYS-B441-GE --mirror_file demo-mirror.zip --overwrite >/dev/null
echo "$out/demo-mirror.zip"
