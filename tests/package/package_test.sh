#!/usr/bin/env bash
# The Debian package as a user meets it:
#   tests/package/package_test.sh BUILD_DIR
# 1. builds it with CPack and checks that it holds exactly the installed files;
# 2. validates the desktop entry and the AppStream metadata;
# 3. as root: installs it with dpkg, checks --version and --help, starts the
#    desktop entry's command with --workdir in a workspace that holds the
#    simulator as ./ridorivo (under Xvfb) and the browser host the same way,
#    then removes the package and checks that nothing of it is left.
# Without root, step 3 is skipped (it changes the machine).
set -euo pipefail

build=$(cd "${1:?usage: package_test.sh BUILD_DIR}" && pwd)
passed=0
ok() {
  echo "ok - $*"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL: $*" >&2
  echo "$passed passed, 1 failed"
  exit 1
}

# ---- 1: the package ----
rm -f "$build"/orvik-service-gui_*.deb
(cd "$build" && cpack -G DEB >/dev/null) || fail "cpack could not build the package"
deb=$(ls "$build"/orvik-service-gui_*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\./||' | sort)
expected=$(printf '%s\n' \
  usr/bin/orvik-service-gui \
  usr/bin/orvik-service-gui-web \
  usr/share/applications/com.orvik.servicegui.desktop \
  usr/share/icons/hicolor/scalable/apps/com.orvik.servicegui.svg \
  usr/share/metainfo/com.orvik.servicegui.metainfo.xml | sort)
[[ "$contents" == "$expected" ]] || fail "the package holds:
$contents"
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libwebkit2gtk-4.1* && "$depends" == *librsvg2-common* ]] || fail "Depends: $depends"
ok "package $(basename "$deb") holds the two programs, the desktop entry, the icon and the metadata"

# ---- 2: validators ----
extract=$(mktemp -d /tmp/orvik-package-XXXXXX)
workspace=
pid=
cleanup() {
  if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$extract" 2>/dev/null || true
  if [[ -n "$workspace" ]]; then rm -rf "$workspace" 2>/dev/null || { sleep 1; rm -rf "$workspace" || true; }; fi
}
trap cleanup EXIT
dpkg-deb -x "$deb" "$extract"
desktop_file=$extract/usr/share/applications/com.orvik.servicegui.desktop
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$desktop_file" 2>&1) || fail "desktop-file-validate: $out"
  [[ -z "$out" ]] || fail "desktop-file-validate: $out"
  ok "desktop-file-validate accepts the desktop entry"
else
  echo "skip - desktop-file-validate is not installed"
fi
if command -v appstreamcli >/dev/null; then
  out=$(appstreamcli validate --no-net "$extract/usr/share/metainfo/com.orvik.servicegui.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $out"
  ok "appstreamcli validate accepts the metadata"
else
  echo "skip - appstreamcli is not installed"
fi

# ---- 3: install, launch, remove ----
if [[ $(id -u) -ne 0 ]]; then
  echo "skip - dpkg -i needs root"
  echo "$passed passed, 0 failed"
  exit 0
fi
# Several test runs may share this machine: one of them at a time installs.
exec 9>/tmp/orvik-package-test.lock
flock 9
if dpkg-query -W -f='${Status}' orvik-service-gui 2>/dev/null | grep -q "install ok installed"; then
  fail "orvik-service-gui is installed already; remove it first (dpkg -r orvik-service-gui)"
fi
installed=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sed 's|^\.||')
removed=0
remove_package() {
  ((removed)) && return 0
  removed=1
  dpkg -r orvik-service-gui >/dev/null
}
trap 'remove_package || true; cleanup' EXIT

dpkg -i "$deb" >/dev/null || fail "dpkg -i failed"
for f in $installed; do [[ -e "$f" ]] || fail "dpkg -i did not install $f"; done
ok "dpkg -i installed every file"

[[ $(orvik-service-gui --version) == "orvik-service-gui v2.1.0" ]] || fail "--version: $(orvik-service-gui --version)"
[[ $(orvik-service-gui-web --version) == "orvik-service-gui-web v2.1.0" ]] || fail "--version of the browser host"
orvik-service-gui --help | grep -q -- '--workdir DIR' || fail "--help names no --workdir"
orvik-service-gui-web --help | grep -q -- '--port N' || fail "--help of the browser host names no --port"
if orvik-service-gui --workdir /nonexistent/dir 2>/dev/null; then fail "a missing --workdir was accepted"; fi
ok "--version, --help and a missing --workdir on both programs"

workspace=$(mktemp -d /tmp/orvik-package-ws-XXXXXX)
mkdir -p "$workspace/work" "$workspace/home"
cp "$build/sim/ridorivo" "$workspace/work/ridorivo"
chmod 0755 "$workspace/work/ridorivo"
app_env=(env HOME="$workspace/home" XDG_DATA_HOME="$workspace/home/data" XDG_CACHE_HOME="$workspace/home/cache")

# The browser host, started elsewhere, works in the chosen folder.
(cd / && exec "${app_env[@]}" orvik-service-gui-web --workdir "$workspace/work") >"$workspace/web.out" 2>&1 &
pid=$!
for ((i = 0; i < 50; i++)); do
  url=$(head -1 "$workspace/web.out" 2>/dev/null || true)
  [[ "$url" == http://* ]] && break
  sleep 0.2
done
[[ "$url" == http://* ]] || fail "the browser host printed no URL: $(cat "$workspace/web.out")"
origin=${url%%/?token=*}
token=${url##*token=}
answer=$(curl -s -H "X-Bridge-Token: $token" -H 'Content-Type: application/json' \
  -d '{"op":"CheckPrerequisites","args":[]}' "$origin/bridge/call")
[[ "$answer" == '{"result":{"message":"","ok":true}}' ]] || fail "CheckPrerequisites in --workdir: $answer"
[[ $(curl -s -o /dev/null -w '%{http_code} %{content_type}' "$origin/icon.svg") == "200 image/svg+xml" ]] ||
  fail "the browser host serves no icon"
kill -INT "$pid"
wait "$pid" || true
pid=
ok "installed browser host: works in --workdir and serves the icon"

# The desktop entry's command, started from elsewhere with --workdir, opens the
# window with the application's icon and without the missing-tool warning.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/com.orvik.servicegui.desktop)
exec_line=${exec_line//%[fFuU]/}
read -r -a command <<<"$exec_line"
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  set -u
  cd /
  "$@" >"'"$workspace"'/app.log" 2>&1 &
  app=$!
  for ((i = 0; i < 150; i++)); do
    xdotool search --name "^Orvik Service GUI\$" >/dev/null 2>&1 && break
    sleep 0.2
  done
  win=$(xdotool search --name "^Orvik Service GUI\$" 2>/dev/null | head -1)
  [[ -n "$win" ]] || { echo "no window"; kill $app; exit 1; }
  # The warning would come as soon as the page has loaded: wait until it is drawn.
  for ((i = 0; i < 30; i++)); do
    colours=$(import -window "$win" png:- 2>/dev/null | convert png:- -format "%k" info: 2>/dev/null || echo 0)
    ((colours > 50)) && break
    sleep 1
  done
  ((colours > 50)) || { echo "the page was not drawn"; kill $app; exit 1; }
  xprop -id "$win" _NET_WM_ICON | grep -q "Icon (128 x 128)" || { echo "the window has no icon"; kill $app; exit 1; }
  sleep 2
  if xdotool search --name "^ridorivo not found\$" >/dev/null 2>&1; then echo "missing-tool warning"; kill $app; exit 1; fi
  kill -TERM $app
  wait $app
' _ "${app_env[@]}" "${command[@]}" --workdir "$workspace/work" || fail "the desktop entry's command: $(cat "$workspace/app.log" 2>/dev/null)"
ok "the desktop entry's command opens the window, with its icon, in --workdir with the tool found"

remove_package
for f in $installed; do [[ ! -e "$f" ]] || fail "dpkg -r left $f behind"; done
status=$(dpkg-query -W -f='${db:Status-Status}' orvik-service-gui 2>/dev/null || echo not-installed)
[[ "$status" == "not-installed" ]] || fail "after dpkg -r the package is $status"
ok "dpkg -r removed every file and left no configuration behind"
echo "$passed passed, 0 failed"
