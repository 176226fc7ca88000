#!/usr/bin/env bash
# Takes the documentation screenshot of the desktop window in the light theme (a
# light GTK theme) in an Xvfb session of its own: the Local Update screen after
# the tour is skipped.
#   tests/e2e/desktop-light-screenshot.sh [OUT.png]
# Needs xdotool and ImageMagick's import; the window and simulator come from build/.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
# shellcheck source=x_session.sh
source "$repo/tests/e2e/x_session.sh"
in_x_session "$0" "$@"
out="${1:-$repo/docs/screenshots/theme-light-desktop-window.png}"
ws="$(mktemp -d)"
trap 'rm -rf "$ws"' EXIT
mkdir -p "$ws/home"
cp "$repo/build/sim/ridorivo" "$ws/ridorivo"
cp "$repo/demo/orviksvcrc.xml" "$ws/"
HOME="$ws/home" XDG_CONFIG_HOME="$ws/home/config" XDG_DATA_HOME="$ws/home/data" XDG_CACHE_HOME="$ws/home/cache" \
  GTK_THEME=Adwaita "$repo/build/orvik-service-gui" --workdir "$ws" &
app=$!
sleep 6
xdotool key Escape
sleep 1
# "Local Update" in the sidebar of the 1024x768 window at the screen's corner.
xdotool mousemove 100 307 click 1
sleep 1.5
xdotool mousemove 950 0
sleep 0.3
import -window root -crop 1024x768+0+0 "$out"
kill "$app"
wait "$app" 2>/dev/null || true
