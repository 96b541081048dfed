#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
PKGS="build-essential cmake pkg-config libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libmpg123-dev libsdl2-ttf-dev \
libbox2d-dev nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev libgtest-dev libgmock-dev \
libbenchmark-dev fonts-dejavu-core libgl1-mesa-dri libegl-mesa0 clang libclang-rt-dev xvfb xdotool x11-utils \
imagemagick xdg-user-dirs libx11-dev gettext desktop-file-utils appstream"
# clang and its runtime libraries: the sanitizer and fuzzing builds; xvfb, xdotool, x11-utils and
# imagemagick (import, to capture the window), libx11-dev (the helper that closes it as a window
# manager does): the real-window tests.
# gettext, desktop-file-utils and appstream: the catalogues, and checking the desktop entry and
# metainfo with their translations.
# --resources: also the tools that regenerate the pictures and sounds and measure the sounds.
# --package: also the tools that build and check the Debian package (scripts/package.sh).
if [ "${1:-}" = "--resources" ]; then
  PKGS="$PKGS librsvg2-bin fonts-comfortaa fontconfig python3 lame vorbis-tools sox libsox-fmt-mp3"
elif [ "${1:-}" = "--package" ]; then
  PKGS="$PKGS dpkg-dev lintian"
fi
apt_need $PKGS
