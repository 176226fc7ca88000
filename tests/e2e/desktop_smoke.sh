#!/usr/bin/env bash
# Desktop smoke test: starts the real window under Xvfb.
#   tests/e2e/desktop_smoke.sh BUILD_DIR [SCREENSHOT_DIR]
# 0. Without a display it ends at once with "Error: ..." on standard error.
# 1. Without the tool: the window opens, the warning "ridorivo not found" with its
#    one button appears after the page loaded, and "Exit" ends the process.
# 2. With the simulator as ./ridorivo and a dark GTK theme: the window shows the
#    booted page on the window's background colour and no warning; a screenshot
#    is kept.
# Runs itself in a display and a session bus of its own (x_session.sh).
set -euo pipefail

build=$(cd "${1:?usage: desktop_smoke.sh BUILD_DIR [SCREENSHOT_DIR]}" && pwd)
shots=${2:-$build/desktop-smoke}
source "$(dirname "$0")/x_session.sh"
in_x_session "$0" "$build" "$shots"

app=$build/orvik-service-gui
sim=$build/sim/ridorivo
mkdir -p "$shots"
work=$(mktemp -d /tmp/orvik-desktop-smoke-XXXXXX)
pid=
cleanup() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  # WebKit's helper processes may still be writing their cache for a moment.
  rm -rf "$work" 2>/dev/null || { sleep 1; rm -rf "$work" 2>/dev/null || true; }
}
trap cleanup EXIT

# Waits up to $2 seconds for a window whose title is exactly $1; prints its id.
wait_window() {
  local title=$1 seconds=$2 id
  for ((i = 0; i < seconds * 5; i++)); do
    id=$(xdotool search --name "^${title}\$" 2>/dev/null | head -1 || true)
    if [[ -n "$id" ]]; then
      echo "$id"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

# Waits up to $1 seconds for the application to end; fails if it does not.
wait_exit() {
  for ((i = 0; i < $1 * 5; i++)); do
    if ! kill -0 "$pid" 2>/dev/null; then
      local rc=0
      wait "$pid" || rc=$?
      pid=
      return $rc
    fi
    sleep 0.2
  done
  return 124
}

start_app() {  # workspace
  # A private home and data directory: no download folders, no stored tour state.
  # A dark GTK theme: the page follows it, and its background is the window's.
  mkdir -p "$work/home"
  (cd "$1" && HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" \
    GTK_THEME=Adwaita:dark exec "$app") >"$work/app.log" 2>&1 &
  pid=$!
}

# ---- 0: no display ----
if out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$app" 2>&1); then
  fail "the application started without a display"
fi
[[ "$out" == Error:\ * ]] || fail "without a display it printed: $out"
echo "ok - no display: $out"

# ---- 1: no tool ----
mkdir -p "$work/no-tool"
start_app "$work/no-tool"
main=$(wait_window "Orvik Service GUI" 30) || fail "the main window did not appear"
dialog=$(wait_window "ridorivo not found" 30) || fail "the missing-tool warning did not appear"
sleep 0.5
import -window root "$shots/missing-tool.png"
# The dialog has one button, "Exit", which is also its default: Return presses it.
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key --clearmodifiers Return
if ! wait_exit 15; then
  fail "the application kept running after Exit"
fi
echo "ok - missing tool: warning shown, Exit ended the application"

# ---- 2: with the tool ----
mkdir -p "$work/with-tool"
cp "$sim" "$work/with-tool/ridorivo"
chmod 0755 "$work/with-tool/ridorivo"
start_app "$work/with-tool"
main=$(wait_window "Orvik Service GUI" 30) || fail "the main window did not appear"
# Wait for the page to draw (many colours rather than the bare background).
colours=0
for ((i = 0; i < 30; i++)); do
  import -window "$main" "$shots/desktop-window.png"
  colours=$(convert "$shots/desktop-window.png" -format '%k' info:)
  ((colours > 50)) && break
  sleep 1
done
((colours > 50)) || fail "the page looks empty ($colours colours)"
sleep 3  # boot calls and fonts (shown with a fallback face until loaded)
if xdotool search --name "^ridorivo not found\$" >/dev/null 2>&1; then
  fail "the missing-tool warning appeared although the tool is present"
fi
geometry=$(xdotool getwindowgeometry "$main" | awk '/Geometry/ {print $2}')
[[ "$geometry" == "1024x768" ]] || fail "window size is $geometry, not 1024x768"
# A corner of the page shows the window's background colour 18, 24, 38 once the
# first-run tour, which shades the window, is closed with Escape.
pixel=
for ((i = 0; i < 10; i++)); do
  xdotool windowfocus --sync "$main" 2>/dev/null || true
  xdotool key --clearmodifiers Escape
  sleep 1
  import -window "$main" "$shots/desktop-window.png"
  pixel=$(convert "$shots/desktop-window.png" -crop 1x1+1010+760 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:)
  [[ "$pixel" == "18,24,38" ]] && break
done
[[ "$pixel" == "18,24,38" ]] || fail "background at the bottom right is $pixel, not 18,24,38"
kill -TERM "$pid"
wait_exit 15 || fail "the application did not end on SIGTERM"
echo "ok - with the tool: page booted in a 1024x768 window without a warning"
echo "3 passed, 0 failed"
