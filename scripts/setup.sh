#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build and test all
# three targets: the native compiler, both MinGW cross compilers, GoogleTest
# (as source, built for every target), zlib for the native build and for both
# MinGW targets (linked statically there), wine64 and Xvfb; pigz for the
# compression benchmark.
set -euo pipefail
packages=(cmake g++ make googletest g++-mingw-w64-i686 g++-mingw-w64-x86-64
          binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine64 xvfb x11-apps
          python3 osslsigncode openssl time strace zlib1g-dev libz-mingw-w64-dev pigz)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
