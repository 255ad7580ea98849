#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build, run and test the application:
# Debian packages (apt-get, as root or through sudo) and the npm dependencies from package-lock.json.
# Safe to run again: it only installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

DEBIAN_PACKAGES=(
  # toolchain
  g++ cmake make pkgconf git
  # host libraries
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools qt6-webchannel-dev
  libqt6webenginecore6-bin libxcb1-dev libsqlite3-dev nlohmann-json3-dev libcurl4-openssl-dev libsecret-1-dev
  # runtime: fonts for Chinese text, Qt's own Chinese texts (dialogs), the desktop opener, the Secret Service and its command-line tool
  fonts-noto-cjk qt6-translations-l10n xdg-utils dbus dbus-bin dbus-daemon gnome-keyring libsecret-tools ca-certificates
  # the Debian package: icon rendering, shared-library dependencies, checks of the desktop entry and metainfo
  librsvg2-bin dpkg-dev desktop-file-utils appstream
  # tests and benchmarks (xdotool and x11-utils look at the window from outside)
  googletest libgtest-dev libgmock-dev libbenchmark-dev sqlite3 xvfb xauth xdotool x11-utils clang-format
)

missing=()
for package in "${DEBIAN_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} > 0)); then
  echo "setup: installing Debian packages: ${missing[*]}"
  SUDO=()
  if [[ $(id -u) -ne 0 ]]; then
    if command -v sudo >/dev/null; then SUDO=(sudo); else
      echo "setup: run as root or install sudo to install: ${missing[*]}" >&2
      exit 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Vite 8 and Vitest 4 need Node.js 20.19 or newer.
if ! command -v node >/dev/null || ! node -e 'const [a,b]=process.versions.node.split(".").map(Number);process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "setup: Node.js 20.19 or newer is required (found: $(node --version 2>/dev/null || echo none))" >&2
  exit 1
fi

# npm ci only when the lock file changed since the last install.
lock_hash=$(sha256sum package-lock.json | cut -d' ' -f1)
if [[ ! -d node_modules ]] || [[ "$(cat node_modules/.merx-lock-hash 2>/dev/null)" != "$lock_hash" ]]; then
  echo "setup: installing npm dependencies"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$lock_hash" > node_modules/.merx-lock-hash
fi
echo "setup: ready"
