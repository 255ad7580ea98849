#!/usr/bin/env bash
# Sets up the machine, builds the application and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: no display is available, so the window cannot open here." >&2
  echo "run: start it on a virtual display instead:" >&2
  echo "  xvfb-run -a -s '-screen 0 1400x900x24' $(pwd)/build/bin/merx-toolbox" >&2
  exit 1
fi
exec ./build/bin/merx-toolbox
