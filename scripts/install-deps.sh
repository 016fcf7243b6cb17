#!/usr/bin/env bash
# Installs the Debian packages that Corvane needs to build, run and test (as root).
# Only what is missing is installed.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libpcre2-dev zlib1g-dev
  libarchive-dev libpoppler-cpp-dev libgsf-1-dev
  libsnappy-dev
  libpff-dev libbfio-dev
  libunarr-dev
  liburing-dev
  catdoc
  scdoc dpkg-dev desktop-file-utils appstream
  unar
  libgtest-dev libgmock-dev
  python3 xvfb xauth
  clang libclang-rt-14-dev
  zip unzip p7zip-full bzip2 gzip ghostscript poppler-utils
  xz-utils zstd lzip lz4 cpio xorriso gcab
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
