#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building needs, only those that are
# missing: with "web" those of the web page's build too, with "test" those
# of every test (the page's in Chromium among them).
set -eu
pkgs=(cmake g++ make pkg-config libsdl2-dev libpulse-dev libpng-dev zlib1g-dev console-data)
case "${1:-}" in
  web) pkgs+=(emscripten python3) ;;
  test) pkgs+=(clang libclang-rt-dev python3 libgtest-dev xvfb xauth x11-utils x11-apps xdotool imagemagick pulseaudio pulseaudio-utils
               desktop-file-utils appstream man-db dpkg-dev lintian file openbox emscripten chromium) ;;
esac
# Node.js and npm, unless a Node.js with its npm is there already (the
# Debian packages would clash with one installed from elsewhere).
if [ -n "${1:-}" ] && ! { command -v node && command -v npm; } >/dev/null 2>&1; then
  pkgs+=(nodejs npm)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The sanitizers' and libFuzzer's runtimes come with clang's runtime
# package, which clang only recommends.
if [ "${1:-}" = test ] && command -v clang >/dev/null; then
  v=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)
  rt=libclang-rt-$v-dev
  if [ -n "$v" ] && apt-cache show "$rt" >/dev/null 2>&1; then
    dpkg-query -W -f='${Status}' "$rt" 2>/dev/null | grep -q "install ok installed" || missing+=("$rt")
  fi
fi
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
