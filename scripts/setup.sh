#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build and test all
# three targets: the native compiler, both MinGW cross compilers, GoogleTest
# (as source, built for every target), zstd, xxHash and libdivsufsort for
# the native build, wine64 and Xvfb, and the tools the benchmarks compare
# with (the zstd and xz programs, bsdiff, xdelta3, NSIS). Then it builds
# zstd and libdivsufsort for both MinGW targets from Debian's source packages
# (scripts/build_mingw_deps.sh). Run it as root or with sudo for apt-get.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
packages=(cmake g++ make googletest g++-mingw-w64-i686 g++-mingw-w64-x86-64
          binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine64 xvfb x11-apps
          python3 osslsigncode openssl time strace
          libzstd-dev libxxhash-dev libdivsufsort-dev zstd xz-utils bsdiff xdelta3 nsis
          # apt-get source and dpkg-source for the MinGW libraries (patch,
          # and bzip2 for libdivsufsort's tarball, come with dpkg-dev).
          dpkg-dev bzip2)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
missing=()
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
for package in "${packages[@]}"; do
  grep -Fqx "$package install ok installed" <<<"$installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

"$root/scripts/build_mingw_deps.sh"
