#!/usr/bin/env bash
# Installs, only where missing, every Debian package that building, testing and running BRISVANE needs.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  juce-modules-source juce-tools
  libasound2-dev libfreetype-dev libfontconfig1-dev libcurl4-openssl-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
  libpng-dev libjpeg-dev zlib1g-dev libgl-dev
  curl ca-certificates python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-apps imagemagick xdotool
  fonts-dejavu-core fonts-wqy-microhei fonts-symbola
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: every package is installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
