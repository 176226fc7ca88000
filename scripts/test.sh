#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds, and runs unit,
# integration, page and end-to-end tests, checks the Debian package (built,
# validated, and as root installed, started and removed), then the same C++
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, the tests of the
# threaded parts under ThreadSanitizer, and a short run of every fuzz target.
#
# Two lanes run side by side once the main build is done: the checks of that
# build (unit and integration tests, page tests, end-to-end tests, package),
# which mostly wait on browsers, simulated tools and timers, and the sanitizer
# lane, which mostly computes and runs under nice so that the waiting tests keep
# their timing. The sanitizer lane builds the test targets once with clang under
# ASan/UBSan and fuzzer coverage: the same build runs the C++ tests and the fuzz
# targets. Every stage prints its time; a lane's output is shown when it ends.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}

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

# ---- lane 1: the checks of the main build ----
checks() {
  stage tests ctest --test-dir build --output-on-failure -j"$jobs" -LE e2e
  if [[ -f desktop/frontend/package.json ]]; then
    stage page-tests bash -c 'cd desktop/frontend && npm test'
  fi
  # The end-to-end tests drive browsers and windows: one ctest entry at a time,
  # the Playwright suite spreads its own workers.
  stage e2e ctest --test-dir build --output-on-failure -L e2e
  stage package tests/package/package_test.sh build
}

# ---- lane 2: sanitizers and fuzzing ----
# The fuzz build instruments every object with ASan and UBSan (and coverage for
# the fuzzer), so its test executables are the ASan/UBSan test run as well.
san_build=$root/build-san
asan_ubsan() {
  cmake -S . -B "$san_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DORVIK_FUZZ=ON -DORVIK_DESKTOP=OFF -DORVIK_WEB=OFF -DORVIK_BENCH=OFF >/dev/null
  cmake --build "$san_build" -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir "$san_build" --output-on-failure -j"$jobs" -LE e2e
}

# The parts that run threads: operation registry and output sink (guiapp_test),
# event hub (host_test), token refresher (tokenrefresh_test), the browser host
# (web_test) and the facade against the simulator (integration_test).
tsan() {
  local tests=(guiapp_test host_test tokenrefresh_test web_test integration_test)
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVIK_TSAN=ON \
    -DORVIK_DESKTOP=OFF -DORVIK_WEB=OFF -DORVIK_BENCH=OFF >/dev/null
  cmake --build build-tsan -j"$jobs" --target "${tests[@]}"
  # Each executable whole, several at once; a failing one prints its log. The one
  # test that measures wall-clock intervals on a 32 MiB text is left out: under
  # ThreadSanitizer's slowdown its clock, not the code, decides.
  printf '%s\n' "${tests[@]}" | TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    GTEST_FILTER='-OutputSinkTest.LongTextsAreSentLessOftenButAQuietRepeatAlwaysGoesOut' \
    xargs -P "$jobs" -I{} sh -c 'build-tsan/{} >build-tsan/{}.log 2>&1 && echo "tsan: {} passed" ||
      { cat build-tsan/{}.log; echo "tsan: {} FAILED"; exit 1; }'
}

sanitizers() {
  stage asan-ubsan asan_ubsan
  stage fuzz-smoke env ORVIK_FUZZ_BUILD="$san_build" scripts/fuzz.sh -t 10 -j "$jobs"
  stage tsan tsan
}

# Runs the lanes side by side; each one's output goes to its log and is printed
# when it ends. Fails when either failed.
mkdir -p build/lanes
lanes_start=$SECONDS
checks >build/lanes/checks.log 2>&1 &
checks_pid=$!
(
  renice -n 10 "$BASHPID" >/dev/null
  sanitizers
) >build/lanes/sanitizers.log 2>&1 &
sanitizers_pid=$!

status=0
for lane in checks sanitizers; do
  pid=${lane}_pid
  rc=0
  wait "${!pid}" || rc=$?
  echo "=== lane: $lane (log build/lanes/$lane.log)"
  cat "build/lanes/$lane.log"
  if ((rc != 0)); then
    echo "=== lane: $lane FAILED"
    status=1
  fi
done
echo "=== lanes took $((SECONDS - lanes_start)) s"
((status == 0)) || exit 1
echo "all tests passed"
