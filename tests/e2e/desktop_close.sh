#!/usr/bin/env bash
# Closing the desktop window while a firmware update runs, under Xvfb.
#   tests/e2e/desktop_close.sh BUILD_DIR [SCREENSHOT_DIR]
# The harness (build/e2e-tools/desktop-run-harness) is the real window and facade
# with a local update started at once; the simulator plays it slowly.
# 1. Close with the window's close button (as a window manager asks): the question
#    "Run in progress" appears; "Keep Open" keeps the window and the run.
# 2. Close again and confirm: the window goes away, the process and the tool keep
#    working, and the process ends by itself once the run has ended, with the
#    run's complete log and a successful answer.
# 3. SIGTERM asks the same question; a second SIGTERM ends the process at once.
# 4. SIGHUP (a closed terminal) is taken like SIGTERM.
# Runs itself in a display and a session bus of its own (x_session.sh).
set -euo pipefail

build=$(cd "${1:?usage: desktop_close.sh BUILD_DIR [SCREENSHOT_DIR]}" && pwd)
shots=${2:-$build/desktop-close}
source "$(dirname "$0")/x_session.sh"
in_x_session "$0" "$build" "$shots"

harness=$build/e2e-tools/desktop-run-harness
closer=$build/e2e-tools/x11-close
sim=$build/sim/ridorivo
mkdir -p "$shots"
work=$(mktemp -d /tmp/orvik-desktop-close-XXXXXX)
pid=
cleanup() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
  # A simulator left hanging by the forced end names itself in its workspace.
  if [[ -f "$work/ws/ridorivo-sim.pids" ]]; then
    while read -r _ p; do kill -KILL "$p" 2>/dev/null || true; done <"$work/ws/ridorivo-sim.pids"
  fi
  rm -rf "$work" 2>/dev/null || { sleep 1; rm -rf "$work" 2>/dev/null || true; }
}
trap cleanup EXIT

# Waits up to $2 seconds for a visible window whose title is exactly $1; prints its id.
wait_window() {
  local title=$1 seconds=$2 id
  for ((i = 0; i < seconds * 5; i++)); do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -1 || true)
    if [[ -n "$id" ]]; then
      echo "$id"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

visible() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

# Waits up to $1 seconds for the process to end; its exit status in $rc.
rc=
wait_exit() {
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

# Starts the harness in a fresh workspace with the scenario $1; waits until the
# tool has begun to write its update log.
start_run() {
  rm -rf "$work/ws" "$work/answer.json"
  mkdir -p "$work/ws" "$work/home"
  cp "$sim" "$work/ws/ridorivo"
  chmod 0755 "$work/ws/ridorivo"
  echo "$1" >"$work/ws/ridorivo-sim.scenario"
  local call='{"op":"RunLocalUpdate","args":[{"localInterface":"Inband","action":"--force_init","isBundle":true}]}'
  (cd "$work/ws" && HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" \
    exec "$harness" "$call" "$work/answer.json") >"$work/app.log" 2>&1 &
  pid=$!
  main=$(wait_window "Orvik Service GUI" 30) || fail "the main window did not appear"
  for ((i = 0; i < 150; i++)); do
    [[ -n "$2" ]] && compgen -G "$work/ws/$2" >/dev/null && return 0
    sleep 0.2
  done
  fail "the run did not start (no $2)"
}

answer_dialog() {  # key: alt+k keeps the window open, alt+c closes it
  local dialog
  dialog=$(wait_window "Run in progress" 15) || fail "the question \"Run in progress\" did not appear"
  sleep 0.5
  import -window root "$shots/run-in-progress.png"
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  xdotool key --clearmodifiers "$1"
  for ((i = 0; i < 50; i++)); do visible "Run in progress" || return 0; sleep 0.2; done
  fail "the question did not close on $1"
}

log_glob='RidorivoUpdate/log/LocalUpdate_*.log'

# ---- 1 and 2: the close button ----
start_run "lu-slow,lu-steps=15" "$log_glob"
"$closer" "$main"
answer_dialog alt+k
visible "Orvik Service GUI" || fail "Keep Open closed the window"
kill -0 "$pid" || fail "Keep Open ended the application"
echo "ok - close button during a run asks first; Keep Open keeps the window and the run"

"$closer" "$main"
answer_dialog alt+c
sleep 1
visible "Orvik Service GUI" && fail "the window stayed after the close was confirmed"
kill -0 "$pid" 2>/dev/null || fail "the application ended while the run was still going"
[[ -f "$work/answer.json" ]] && fail "the run ended at once: $(cat "$work/answer.json")"
log=$(compgen -G "$work/ws/$log_glob" | head -1)
grep -q "Firmware update result:" "$log" && fail "the run had already ended when the window closed"
grep -q "the application ends when the run in progress has finished" "$work/app.log" ||
  fail "no word on standard error that the application waits for the run"
wait_exit 180 || fail "the application did not end after the run"
((rc == 0)) || fail "the application ended with status $rc"
grep -q "Firmware update result:" "$log" || fail "the tool was cut off: its log has no result table"
grep -q '"ok":true' "$work/answer.json" || fail "the run did not end well: $(cat "$work/answer.json")"
grep -q "is updated for localhost" "$work/answer.json" || fail "the answer lacks the run's output"
echo "ok - confirmed close: window gone, the run went on to its end, then the application ended"

# ---- 3: signals take the same way, and a second one ends it ----
start_run "runner-hang" "ridorivo-sim.pids"
kill -TERM "$pid"
wait_window "Run in progress" 15 >/dev/null || fail "SIGTERM during a run did not ask"
kill -0 "$pid" || fail "SIGTERM ended the application without asking"
kill -TERM "$pid"
wait_exit 15 || fail "a second SIGTERM did not end the application"
((rc == 130)) || fail "the forced end gave status $rc, not 130"
grep -q "Quitting while a run is in progress" "$work/app.log" || fail "the forced end said nothing"
echo "ok - SIGTERM asks the same question; a second SIGTERM ends the application"

# ---- 4: a hang-up takes the same way ----
start_run "runner-hang" "ridorivo-sim.pids"
kill -HUP "$pid"
wait_window "Run in progress" 15 >/dev/null || fail "SIGHUP during a run did not ask"
kill -0 "$pid" || fail "SIGHUP ended the application without asking"
kill -HUP "$pid"
wait_exit 15 || fail "a second SIGHUP did not end the application"
((rc == 130)) || fail "the forced end after SIGHUP gave status $rc, not 130"
echo "ok - SIGHUP asks the same question; a second SIGHUP ends the application"
echo "4 passed, 0 failed"
