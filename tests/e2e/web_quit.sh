#!/usr/bin/env bash
# How the browser host ends, with the simulator as the tool.
#   tests/e2e/web_quit.sh BUILD_DIR
# 1. A token shorter than 128 bits is refused; without one the host makes its own.
# 2. SIGINT during a firmware update: the host says that it waits, keeps serving,
#    and ends by itself once the run has ended; the run's answer arrives whole.
# 3. A second SIGINT ends the host at once (status 130).
# 4. SIGINT while an account action hangs: the host stops the action and ends.
# 5. SIGHUP (a closed terminal) during a run is taken like SIGINT: the run goes on
#    to its end, answers and is recorded; a second SIGHUP ends the host at once.
set -euo pipefail
# shellcheck source=x_session.sh
source "$(dirname "$0")/x_session.sh"

build=$(cd "${1:?usage: web_quit.sh BUILD_DIR}" && pwd)
host=$build/orvik-service-gui-web
sim=$build/sim/ridorivo
work=$(mktemp -d /tmp/orvik-web-quit-XXXXXX)
pid=
caller=
cleanup() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  if [[ -n "$caller" ]]; then kill "$caller" 2>/dev/null || true; fi
  if [[ -f "$work/ws/ridorivo-sim.pids" ]]; then
    while read -r _ p; do kill -KILL "$p" 2>/dev/null || true; done <"$work/ws/ridorivo-sim.pids"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  [[ -f "$work/host.err" ]] && sed 's/^/  host: /' "$work/host.err" >&2
  # The call's answer, when it came back early, says why a run never started.
  [[ -s "$work/answer.json" ]] && sed 's/^/  answer: /' "$work/answer.json" >&2
  # A run that never started says where the host stood and what it had started.
  if [[ -n "$pid" ]]; then
    echo "  processes of the host:" >&2
    ps -o pid,stat,etime,args --ppid "$pid" -p "$pid" 2>/dev/null | sed 's/^/    /' >&2 || true
    print_stacks "$pid"
  fi
  [[ -d "$work/ws" ]] && find "$work/ws" -maxdepth 3 -newer "$work/ws/ridorivo" 2>/dev/null | sed 's/^/  new: /' >&2
  exit 1
}

rc=
wait_exit() {  # seconds; the exit status in $rc
  for ((i = 0; i < $1 * 5; i++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      rc=0
      wait "$pid" || rc=$?
      pid=
      return 0
    fi
    sleep 0.2
  done
  return 1
}

# Starts the host in a fresh workspace with the scenario $1; sets $url and $token.
start_host() {
  if [[ -f "$work/ws/ridorivo-sim.pids" ]]; then
    while read -r _ p; do kill -KILL "$p" 2>/dev/null || true; done <"$work/ws/ridorivo-sim.pids"
  fi
  rm -rf "$work/ws" "$work/answer.json"
  mkdir -p "$work/ws/home"
  cp "$sim" "$work/ws/ridorivo"
  chmod 0755 "$work/ws/ridorivo"
  echo "$1" >"$work/ws/ridorivo-sim.scenario"
  # The output file of the host before: the new host's redirection truncates it
  # only once its subshell runs, and until then the loop below would read the old
  # host's address and send the call to a port nobody listens on.
  rm -f "$work/host.out" "$work/host.err"
  (cd "$work/ws" && HOME="$work/ws/home" APPDATA="$work/ws/home" exec "$host") >"$work/host.out" 2>"$work/host.err" &
  pid=$!
  url=
  for ((i = 0; i < 75; i++)); do
    url=$(head -1 "$work/host.out" 2>/dev/null || true)
    [[ "$url" == http*token=* ]] && break
    sleep 0.2
  done
  [[ "$url" == http*token=* ]] || fail "the host printed no URL"
  token=${url##*token=}
}

# Calls the operation $1 with the arguments $2 in the background; the answer goes
# to answer.json.
call_in_background() {
  curl -s -o "$work/answer.json" -H "X-Bridge-Token: $token" -H 'Content-Type: application/json' \
    --data "{\"op\":\"$1\",\"args\":$2}" "${url%%/?token=*}/bridge/call" &
  caller=$!
}

wait_file() {  # glob, seconds
  for ((i = 0; i < $2 * 5; i++)); do
    compgen -G "$work/ws/$1" >/dev/null && return 0
    sleep 0.2
  done
  fail "$1 did not appear"
}

run_args='[{"localInterface":"Inband","action":"--force_init","isBundle":true}]'

# ---- 1: the token ----
if "$host" --token short-token >/dev/null 2>"$work/host.err"; then fail "a short token was accepted"; fi
grep -q "32 to 256" "$work/host.err" || fail "the short token's refusal does not say what is needed"
start_host ""
[[ ${#token} -ge 32 ]] || fail "the host made a token of ${#token} characters"
kill -INT "$pid"
wait_exit 10 || fail "an idle host did not end on SIGINT"
((rc == 0)) || fail "an idle host ended with status $rc"
echo "ok - a short token is refused; the host's own token has 128 bits; an idle host ends on SIGINT"

# ---- 2: SIGINT waits for a run ----
start_host "lu-slow,lu-steps=10"
call_in_background RunLocalUpdate "$run_args"
wait_file 'RidorivoUpdate/log/LocalUpdate_*.log' 30
kill -INT "$pid"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the host ended during the run"
grep -q "A run is still in progress: the host ends when it has finished" "$work/host.err" ||
  fail "the host did not say that it waits for the run"
wait_exit 180 || fail "the host did not end after the run"
((rc == 0)) || fail "the host ended with status $rc"
wait "$caller" || true
caller=
log=$(compgen -G "$work/ws/RidorivoUpdate/log/LocalUpdate_*.log" | head -1)
grep -q "Firmware update result:" "$log" || fail "the tool was cut off: its log has no result table"
grep -q '"ok":true' "$work/answer.json" || fail "the run's answer: $(cat "$work/answer.json" 2>/dev/null)"
echo "ok - SIGINT during a run: the host waited for its end and the answer arrived"

# ---- 3: a second SIGINT ends it ----
start_host "runner-hang"
call_in_background RunLocalUpdate "$run_args"
wait_file ridorivo-sim.pids 30
kill -INT "$pid"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the first SIGINT ended the host during a run"
kill -INT "$pid"
wait_exit 10 || fail "a second SIGINT did not end the host"
((rc == 130)) || fail "the forced end gave status $rc, not 130"
echo "ok - a second SIGINT ends the host at once"

# ---- 4: a hanging account action does not hold the host ----
start_host "runner-hang"
call_in_background Logout '[]'
wait_file ridorivo-sim.pids 30
kill -INT "$pid"
wait_exit 15 || fail "the host hung on an account action"
((rc == 0)) || fail "the host ended with status $rc"
echo "ok - SIGINT stops a hanging account action and ends the host"

# ---- 5: a hang-up waits for the run too ----
start_host "lu-slow,lu-steps=6"
call_in_background RunLocalUpdate "$run_args"
wait_file 'RidorivoUpdate/log/LocalUpdate_*.log' 30
kill -HUP "$pid"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "SIGHUP ended the host during the run"
grep -q "A run is still in progress: the host ends when it has finished" "$work/host.err" ||
  fail "the host did not say that it waits for the run after SIGHUP"
wait_exit 180 || fail "the host did not end after the run"
((rc == 0)) || fail "the host ended with status $rc after SIGHUP"
wait "$caller" || true
caller=
grep -q '"ok":true' "$work/answer.json" || fail "the run's answer after SIGHUP: $(cat "$work/answer.json" 2>/dev/null)"
grep -q '"historyId"' "$work/answer.json" || fail "the run's answer names no record"
grep -rqa "local-update" "$work/ws/home/.local/state/orvik-service-gui" 2>/dev/null ||
  fail "the run left no record in the history"
start_host "runner-hang"
call_in_background RunLocalUpdate "$run_args"
wait_file ridorivo-sim.pids 30
kill -HUP "$pid"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "the first SIGHUP ended the host during a run"
kill -HUP "$pid"
wait_exit 10 || fail "a second SIGHUP did not end the host"
((rc == 130)) || fail "the forced end after SIGHUP gave status $rc, not 130"
echo "ok - SIGHUP during a run: the host waited, the answer arrived and the run was recorded; a second one ends it"
echo "5 passed, 0 failed"
