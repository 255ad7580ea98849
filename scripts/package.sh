#!/usr/bin/env bash
# Sets up the machine, builds the application and packs it as a Debian package:
# dist/merx-toolbox_<version>_<arch>.deb (install it with `apt install ./dist/merx-toolbox_…deb`).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
BUILD_DIR=${MERX_BUILD_DIR:-build}
OUT_DIR=$(pwd)/dist

if [[ ! -f "$BUILD_DIR/packaging/icons/512x512/com.merx.ecommerce-toolbox.png" ]]; then
  echo "package: the PNG icons were not rendered (is rsvg-convert from librsvg2-bin installed?)" >&2
  exit 1
fi

mkdir -p "$OUT_DIR"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$BUILD_DIR/CPackConfig.cmake")
arch=$(dpkg --print-architecture)
deb="$OUT_DIR/merx-toolbox_${version}_${arch}.deb"
rm -f "$deb"
# CPack installs into a staging root, strips the executable, asks dpkg-shlibdeps for the dependencies
# and writes the package.
cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$OUT_DIR" >/dev/null
rm -rf "$OUT_DIR/_CPack_Packages"
if [[ ! -f "$deb" ]]; then
  echo "package: cpack did not produce $deb" >&2
  exit 1
fi
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Architecture Depends
