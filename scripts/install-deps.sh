#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks need.
# Quick when everything is present: apt-get runs only for what is missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build ccache g++ clang pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  # video, audio, pictures
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libx264-dev libx265-dev libfaad-dev libxvidcore-dev libjpeg62-turbo-dev libva-dev
  # display and sound
  libx11-dev libxext-dev libgl-dev libegl-dev libgl1-mesa-dri libfreetype-dev
  libfontconfig-dev fonts-dejavu-core libsdl2-dev
  # main program
  qt6-base-dev libsodium-dev libxlsxwriter-dev
  # tests
  xvfb xauth x11-utils ffmpeg imagemagick libxml2-utils libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [[ $(id -u) -ne 0 ]]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# Several builds on one machine may install at once: one apt-get at a time.
exec 9>/tmp/korvane-install-deps.lock
flock 9
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
