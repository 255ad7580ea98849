#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: host (GoogleTest), interface (Vitest)
# and end to end (the real application under Xvfb, driven over the DevTools protocol).
set -euo pipefail
cd "$(dirname "$0")/.."
started=$(date +%s)

./scripts/setup.sh

echo "== bridge contract"
node scripts/gen-bridge.mjs --check

echo "== host: format"
./scripts/check-format.sh

echo "== interface: format"
npx prettier --check --log-level warn "ui/**/*.{ts,tsx}" vite.config.ts

echo "== interface: layers and import cycles"
node scripts/check-imports.mjs
node --test scripts/lint/

echo "== interface: type check"
npx tsc --noEmit -p tsconfig.json

echo "== interface: lint (a warning fails too)"
npx eslint --max-warnings 0 .

echo "== build"
./scripts/build.sh

echo "== host tests"
# The key-store tests talk to a real Secret Service on a private session bus.
dbus-run-session -- sh -c 'echo -n merx | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec ctest --test-dir build --output-on-failure --timeout 300 -j 2'

echo "== host tests under the address and undefined-behaviour sanitizers"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMERX_BUILD_APP=OFF -DMERX_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j "$(nproc)" --target merx_host_tests
# glib and libsecret keep process-lifetime allocations, so leak reports would be noise; memory errors still fail.
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  dbus-run-session -- sh -c 'echo -n merx | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec ./build-sanitize/host/merx_host_tests --gtest_brief=1'

echo "== interface tests"
npx vitest run

echo "== end-to-end tests"
node --test --test-concurrency=1 e2e/

echo "== package"
# Packs the Debian package, checks its desktop entry and metainfo with desktop-file-validate and appstreamcli,
# unpacks it into a temporary root and starts the installed program from there.
./scripts/package.sh
MERX_PACKAGE_DEB="$(pwd)/dist/merx-toolbox_$(node -p 'require("./package.json").version')_$(dpkg --print-architecture).deb" \
  node --test --test-concurrency=1 e2e/package.test.mjs

echo "== all tests passed in $(( $(date +%s) - started )) s"
