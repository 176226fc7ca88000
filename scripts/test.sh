#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds, and runs unit,
# integration, page and end-to-end tests, checks the Debian package (built,
# validated, and as root installed, started and removed), then the same C++
# tests under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

scripts/setup.sh

if [[ -f desktop/frontend/package.json ]]; then
  (cd desktop/frontend && npm ci --no-audit --no-fund)
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

if [[ -f desktop/frontend/package.json ]]; then
  (cd desktop/frontend && npm test)
fi

tests/package/package_test.sh build

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVIK_SANITIZE=ON \
  -DORVIK_DESKTOP=OFF -DORVIK_WEB=OFF -DORVIK_BENCH=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE e2e

echo "all tests passed"
