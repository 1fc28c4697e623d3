#!/usr/bin/env bash
# Installs what the build needs (Debian 12, as root), then configures and builds.
# Usage: scripts/setup.sh [build-dir]
# With LOCKFOLIO_FUZZ=1 it also installs clang and its libFuzzer runtime and builds
# the fuzz targets instead (clang, -DLOCKFOLIO_FUZZ=ON; scripts/fuzz.sh does this).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"

packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-qpa-plugins libgl-dev
  libsqlite3-dev libssl-dev nlohmann-json3-dev libhowardhinnant-date-dev tzdata
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk  # Chinese text; Noto Sans Mono CJK for the details labels (icons: embedded font)
  fonts-noto-color-emoji  # emoji in names and comments
  qt6-translations-l10n  # Qt's own texts (the file dialogs) in Chinese and French
  bindfs  # store tests: the data folder seen through a FUSE mirror with a device number of its own
)
fuzz="${LOCKFOLIO_FUZZ:-0}"
if [ "$fuzz" = 1 ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

if [ "$fuzz" = 1 ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOCKFOLIO_FUZZ=ON
  cmake --build "$build_dir" -j"$(nproc)" --target fuzz_targets
  exit 0
fi
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" -j"$(nproc)"
