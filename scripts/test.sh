#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds, and runs unit,
# integration, page and end-to-end tests, checks the Debian package (built,
# validated, and as root installed, started and removed), then the same C++
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, the tests of the
# threaded parts under ThreadSanitizer, and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

# Runs one stage and prints how long it took.
stage() {
  local name=$1 start=$SECONDS
  shift
  echo "=== stage: $name"
  "$@"
  echo "=== stage: $name took $((SECONDS - start)) s"
}

stage setup scripts/setup.sh

if [[ -f desktop/frontend/package.json ]]; then
  stage npm-ci bash -c 'cd desktop/frontend && npm ci --no-audit --no-fund'
fi

stage configure cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
stage build cmake --build build -j"$jobs"
stage tests ctest --test-dir build --output-on-failure -j"$jobs"

if [[ -f desktop/frontend/package.json ]]; then
  stage page-tests bash -c 'cd desktop/frontend && npm test'
fi

stage package tests/package/package_test.sh build

asan() {
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVIK_SANITIZE=ON \
    -DORVIK_DESKTOP=OFF -DORVIK_WEB=OFF -DORVIK_BENCH=OFF
  cmake --build build-asan -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE e2e
}
stage asan-ubsan asan

# The parts that run threads: operation registry and output sink (guiapp_test),
# event hub (host_test), token refresher (tokenrefresh_test), the browser host
# (web_test) and the facade against the simulator (integration_test).
tsan() {
  local tests=(guiapp_test host_test tokenrefresh_test web_test integration_test)
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIK_TSAN=ON \
    -DORVIK_DESKTOP=OFF -DORVIK_WEB=OFF -DORVIK_BENCH=OFF
  cmake --build build-tsan -j"$jobs" --target "${tests[@]}"
  # Each executable whole, several at once; a failing one prints its log. The one
  # test that measures wall-clock intervals on a 32 MiB text is left out: under
  # ThreadSanitizer's slowdown its clock, not the code, decides.
  printf '%s\n' "${tests[@]}" | TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    GTEST_FILTER='-OutputSinkTest.LongTextsAreSentLessOftenButAQuietRepeatAlwaysGoesOut' \
    xargs -P "$jobs" -I{} sh -c 'build-tsan/{} >build-tsan/{}.log 2>&1 && echo "tsan: {} passed" ||
      { cat build-tsan/{}.log; echo "tsan: {} FAILED"; exit 1; }'
}
stage tsan tsan

stage fuzz-smoke scripts/fuzz.sh -t 10 -j "$jobs"

echo "all tests passed"
