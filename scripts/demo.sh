#!/usr/bin/env bash
# Builds everything and starts the application in the demo workspace (build/demo,
# with the tool simulator as ./ridorivo).
#   scripts/demo.sh          the desktop window; without a display, the browser host
#   scripts/demo.sh --web    the browser host: open the printed URL in a browser
set -euo pipefail
cd "$(dirname "$0")/.."

web=0
for arg in "$@"; do
  case "$arg" in
    --web) web=1 ;;
    -h|--help) sed -n '2,5p' "$0"; exit 0 ;;
    *) echo "Error: unknown argument $arg" >&2; exit 2 ;;
  esac
done
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  web=1
fi

scripts/setup.sh
if [[ ! -d desktop/frontend/node_modules/esbuild ]]; then
  (cd desktop/frontend && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
fi
if [[ ! -f build/build.ninja ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j"$(nproc)"

cd build/demo
if ((web)); then
  echo "Serving the demo workspace $(pwd) to a browser; stop with Ctrl+C." >&2
  exec ../orvik-service-gui-web
fi
exec ../orvik-service-gui
