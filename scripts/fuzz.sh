#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, clang) and runs them.
#
#   scripts/fuzz.sh [-t SECONDS] [-j PARALLEL] [-n] [TARGET...]
#
#   -t  seconds per target (default 600)
#   -j  targets at once (default: number of cores)
#   -n  run under nice -n 10 (for a shared machine)
#   TARGET  names without the fuzz_ prefix (default: all)
#
# Corpora are seeded at run time from the tests' fixtures and the demo files
# (plus fuzz/seeds/<target>/ where no fixture exists) into build-fuzz/corpus/,
# which keeps growing across runs. Crashing inputs land in
# build-fuzz/findings/<target>/, logs in build-fuzz/fuzz-logs/. Each target runs
# with TMPDIR set to an empty build-fuzz/fuzz-tmp/<target>/, which must be empty
# again when it ends normally (its scratch files cleaned up). Prints the
# executions and the outcome per target; fails when any target found a fault.
# ORVIK_FUZZ_BUILD names another build folder (to rebuild while a long run goes on).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=600
parallel=$(nproc)
nice_cmd=()
while getopts "t:j:n" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    n) nice_cmd=(nice -n 10) ;;
    *) sed -n '2,16p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

build=${ORVIK_FUZZ_BUILD:-$root/build-fuzz}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}

# What each target reads, and the fixtures that show it.
declare -A seeds=(
  [bridge]=""
  [bundle_info]=""
  [disk_list]="internal/service/core/fixtures/disklists"
  [error_blocks]="internal/infra/cmdexec/fixtures"
  [json_files]="internal/service/core/fixtures/disklists demo/fwCfg.json demo/rackCfg.json demo/ridorivo-sim-users.json"
  [jwt]=""
  [list_configs]="demo/fwCfg.json demo/rackCfg.json"
  [output_filter]="internal/infra/cmdexec/fixtures desktop/guiapp/fixtures"
  [redaction]="desktop/guiapp/fixtures internal/infra/cmdexec/fixtures"
  [system_list]="desktop/guiapp/fixtures/system_list_three.txt demo/system_list.txt demo/five_systems.txt"
  [target_outcomes]="desktop/guiapp/fixtures internal/infra/cmdexec/fixtures"
  [token_blob]=""
  [update_log]="desktop/guiapp/fixtures"
  [user_list]=""
  [xml_tree]="internal/infra/xmlparser/fixtures internal/service/rceditor/fixtures demo/orviksvcrc.xml demo/bundlesync-orviksvcrc.xml"
)

targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(printf '%s\n' "${!seeds[@]}" | sort)
fi
for t in "${targets[@]}"; do
  if [[ ! -v "seeds[$t]" ]]; then
    echo "unknown fuzz target: $t (known: ${!seeds[*]})" >&2
    exit 2
  fi
done

start=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DORVIK_FUZZ=ON -DORVIK_DESKTOP=OFF -DORVIK_WEB=OFF -DORVIK_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target $(printf 'fuzz_%s ' "${targets[@]}")
echo "fuzz: built ${#targets[@]} targets in $((SECONDS - start)) s"

mkdir -p "$build/fuzz-logs"
run_one() {
  local t=$1 corpus=$build/corpus/$1 findings=$build/findings/$1/ tmp=$build/fuzz-tmp/$1 log=$build/fuzz-logs/$1.log
  rm -rf "$tmp"
  mkdir -p "$corpus" "$findings" "$tmp"
  local src
  for src in ${seeds[$t]} fuzz/seeds/$t; do
    [[ -e $src ]] || continue
    find "$src" -type f -exec sh -c 'for f; do cp "$f" "$0/seed-$(printf %s "$f" | md5sum | cut -c1-12)"; done' "$corpus" {} +
  done
  # -rss_limit_mb: a parser that blows up on a small input is a finding.
  local rc=0
  TMPDIR=$tmp "${nice_cmd[@]}" "$build/fuzz/fuzz_$t" "$corpus" -max_total_time="$seconds" -timeout=25 \
    -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 -artifact_prefix="$findings" \
    >"$log" 2>&1 || rc=$?
  # A crash or a time-out ends the process without clean-up, so only a normal end
  # is held to an empty folder; what a failed run left stays there to look at.
  if ((rc == 0)) && [[ -n $(ls -A "$tmp") ]]; then
    echo "left in TMPDIR $tmp: $(cd "$tmp" && find . -mindepth 1 | head -5 | tr '\n' ' ')" >>"$log"
    return 3
  fi
  return "$rc"
}

declare -A pids=()
failed=()
report() {
  local t=$1 rc=$2 log=$build/fuzz-logs/$1.log runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if ((rc == 0)); then
    printf 'fuzz: %-16s ok      %12s executions\n' "$t" "${runs:-?}"
  else
    failed+=("$t")
    printf 'fuzz: %-16s FAILED  %12s executions  (log %s)\n' "$t" "${runs:-?}" "$log"
    grep -m1 -E '^==[0-9]+==ERROR|^SUMMARY|deadly signal|runtime error|terminate called|^left in TMPDIR' "$log" |
      sed 's/^/      /' || true
    ls "$build/findings/$t/" 2>/dev/null | sed 's/^/      finding: /' || true
  fi
}

run_start=$SECONDS
queue=("${targets[@]}")
while ((${#queue[@]} > 0 || ${#pids[@]} > 0)); do
  while ((${#queue[@]} > 0 && ${#pids[@]} < parallel)); do
    t=${queue[0]}
    queue=("${queue[@]:1}")
    run_one "$t" &
    pids[$t]=$!
  done
  wait -n || true
  for t in "${!pids[@]}"; do
    if ! kill -0 "${pids[$t]}" 2>/dev/null; then
      rc=0
      wait "${pids[$t]}" || rc=$?
      unset "pids[$t]"
      report "$t" "$rc"
    fi
  done
done
echo "fuzz: ran ${#targets[@]} targets for ${seconds} s each in $((SECONDS - run_start)) s"

if ((${#failed[@]})); then
  echo "fuzz: findings in: ${failed[*]}" >&2
  exit 1
fi
