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
  # main program: the file list page keeps two Chinese captions
  fonts-wqy-microhei
  # main program
  qt6-base-dev qt6-svg-dev libsodium-dev libxlsxwriter-dev
  # main program: file association
  shared-mime-info desktop-file-utils xdg-utils
  # tests (libxtst-dev: the operator's input through the X server)
  xvfb xauth x11-utils libxtst-dev ffmpeg imagemagick libxml2-utils libclang-rt-14-dev locales
  gdal-bin python3-openpyxl locales-all poppler-utils
  # tests: the rows that need what a window manager does (minimise, maximise)
  openbox
  # tests: a print server of the table's own, whose printer refuses the job
  cups-daemon cups-client
  # benchmarks: the outside player they compare with
  mpv
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

# Tests write numbers under a locale whose decimal mark is a comma (de_DE.UTF-8).
need_locale=0
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  need_locale=1
fi

if ((${#missing[@]} == 0 && need_locale == 0)); then
  exit 0
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# Several builds on one machine may install at once: one apt-get at a time.
exec 9>/tmp/korvane-install-deps.lock
flock 9
if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
if ((need_locale)) && ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Making the locale de_DE.UTF-8"
  if grep -q '^# *de_DE.UTF-8 UTF-8' /etc/locale.gen; then
    $sudo sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  elif ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen; then
    echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  fi
  $sudo locale-gen >/dev/null
fi
