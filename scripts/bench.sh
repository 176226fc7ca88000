#!/usr/bin/env bash
# Builds and runs the benchmarks; each prints its own baselines and ratios
# (docs/performance.md says what each baseline stands for).
#
#   scripts/bench.sh [-l] [NAME...]
#
#   -l    list the benchmarks and exit
#   NAME  benchmarks to run (default: all)
#
# The C++ benchmarks are built in $ORVIK_BENCH_BUILD (default build-bench/,
# configured as a Release build on first use; an existing folder keeps its own
# configuration). The machine may be shared: builds use at most -j4.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${ORVIK_BENCH_BUILD:-$root/build-bench}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}

# name → command, run from the repository root. A C++ benchmark is the target of
# the same name under bench/; add other kinds (scripts) with their own command.
declare -A commands=(
  [bridge_bench]="$build/bench/bridge_bench"
  [runner_bench]="$build/bench/runner_bench"
  [outcome_parse_bench]="$build/bench/outcome_parse_bench"
  [output_redaction_bench]="$build/bench/output_redaction_bench"
  [xml_parse_bench]="$build/bench/xml_parse_bench"
  [multi_system_bench]="$build/bench/multi_system_bench"
  [page_output_bench]="node bench/page_output_bench.mjs"
  [latency_bench]="node bench/latency_bench.mjs"
  [result_table_bench]="node bench/result_table_bench.mjs"
  [startup_bench]="node bench/startup_bench.mjs"
)
# The order they run in.
order=(runner_bench bridge_bench outcome_parse_bench xml_parse_bench output_redaction_bench multi_system_bench
  page_output_bench latency_bench result_table_bench startup_bench)
# What the page benchmarks start, from the same build.
page_targets=(orvik-service-gui-web orvik-service-gui bare_webview ridorivo)
export ORVIK_WEB_HOST=$build/orvik-service-gui-web ORVIK_SIM=$build/sim/ridorivo
export ORVIK_DESKTOP_APP=$build/orvik-service-gui ORVIK_BARE_WEBVIEW=$build/bench/bare_webview

if [[ ${1:-} == -l ]]; then
  printf '%s\n' "${order[@]}"
  exit 0
fi
names=("$@")
((${#names[@]} > 0)) || names=("${order[@]}")
for n in "${names[@]}"; do
  [[ -v "commands[$n]" ]] || { echo "unknown benchmark: $n (known: ${order[*]})" >&2; exit 2; }
done

cpp=()
for n in "${names[@]}"; do
  if [[ ${commands[$n]} == "$build/bench/$n" ]]; then
    cpp+=("$n")
  else
    cpp+=("${page_targets[@]}")
  fi
done
if ((${#cpp[@]} > 0)); then
  if [[ ! -f $build/CMakeCache.txt ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  # A benchmark whose library is missing has no target (bench/CMakeLists.txt).
  known=()
  for n in "${cpp[@]}"; do
    grep -qE "^build (bench/)?$n:" "$build/build.ninja" && known+=("$n")
  done
  ((${#known[@]} == 0)) || cmake --build "$build" -j4 --target $(printf '%s\n' "${known[@]}" | sort -u)
fi

echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
status=0
for n in "${names[@]}"; do
  echo
  echo "== $n"
  if [[ ${commands[$n]} == "$build/bench/$n" && ! -x ${commands[$n]} ]]; then
    echo "not built (see bench/CMakeLists.txt)"
    continue
  fi
  ${commands[$n]} || { echo "$n failed" >&2; status=1; }
done
exit $status
