#!/usr/bin/env bash
# Builds the interface and the host (with its tests) into build/. The executable lands in build/bin/merx-toolbox.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${MERX_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
