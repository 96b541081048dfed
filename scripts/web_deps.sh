#!/usr/bin/env bash
# Makes the browser build's toolchain and libraries ready: Debian's emscripten, and SDL2, SDL2_image,
# SDL2_mixer, SDL2_ttf, FreeType and Box2D built for wasm from Debian's own source packages into a
# cache outside the checkout, keyed by the source versions and this recipe's version, so later runs
# (and CI) reuse it. Emscripten's ports are never used: they download, and nothing here may.
# Prints nothing but errors and the build's progress; the last line of stdout is the cache folder.
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
# Bump when the way a library is built changes: the key changes with it, so the cache is rebuilt.
RECIPE=3
SRC_PKGS="libsdl2 libsdl2-image libsdl2-mixer libsdl2-ttf freetype box2d"
# Debian tools the browser build and its tests use besides emscripten (fonttools: pyftsubset,
# with python3-fonttools, cuts the page's fonts; brotli writes the pre-compressed copies).
PKGS="emscripten dpkg-dev chromium nodejs npm nlohmann-json3-dev cmake fonttools python3-fonttools brotli"

missing=()
for p in $PKGS; do
  # node may come from another repository under the same command; any working node and npm do.
  case $p in
    nodejs) command -v node >/dev/null 2>&1 && continue ;;
    npm) command -v npm >/dev/null 2>&1 && continue ;;
  esac
  missing+=("$p")
done
apt_updated=0
apt_need --no-install-recommends "${missing[@]}"

# Source entries: the deb lines of the system's sources, as deb-src.
have_src() { grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; }
if [ "${TAVIMO_LIST_MISSING:-}" = 1 ]; then
  if ! have_src; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      echo "sources /etc/apt/sources.list.d/tavimo-deb-src.sources $(sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | base64 -w0)"
    elif [ -f /etc/apt/sources.list ]; then
      echo "sources /etc/apt/sources.list.d/tavimo-deb-src.list $(sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list | base64 -w0)"
    fi
  fi
  exit 0
fi
if ! have_src; then
  src=/etc/apt/sources.list.d/debian.sources
  if [ -f "$src" ]; then
    sed -E 's/^Types:.*/Types: deb-src/' "$src" | as_root tee /etc/apt/sources.list.d/tavimo-deb-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    sed -nE 's/^deb (.*)/deb-src \1/p' /etc/apt/sources.list | as_root tee /etc/apt/sources.list.d/tavimo-deb-src.list >/dev/null
  fi
  apt_updated=0
fi
# The versions the source lists know (apt-cache showsrc needs the deb-src lists).
src_version() { apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -1; }
if [ -z "$(src_version libsdl2)" ] && [ "$apt_updated" = 0 ]; then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
fi

key="r$RECIPE"
for p in $SRC_PKGS; do
  v=$(src_version "$p")
  if [ -z "$v" ]; then
    echo "No source package $p in the apt lists (deb-src entries missing?)" >&2
    exit 1
  fi
  key="$key-$p=$v"
done
emver=$(cat /usr/share/emscripten/emscripten-version.txt 2>/dev/null | tr -d '"')
key="$key-emscripten=$emver"
hash=$(printf '%s' "$key" | sha256sum | cut -c1-16)
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/tavimo
cache=$cache_root/wasm-$hash
prefix=$cache/sysroot
if [ -f "$cache/done" ]; then
  echo "$cache"
  exit 0
fi
# One build of a cache at a time: another run waits here, then finds it done.
mkdir -p "$cache_root"
exec 9>"$cache_root/wasm-$hash.lock"
if ! flock -n 9; then
  echo "web deps: waiting for another build of $cache" >&2
  flock 9
fi
if [ -f "$cache/done" ]; then
  echo "$cache"
  exit 0
fi

echo "web deps: building the browser's libraries into $cache, once (about 7 minutes)" >&2
mkdir -p "$cache"
echo "$key" >"$cache/key"
# Emscripten's own system libraries (libc, libc++, GL, ...): Debian ships them prebuilt in a frozen
# cache; a writable copy lets a link that needs one more variant build it here instead of failing.
if [ ! -f "$cache/em/sysroot_install.stamp" ]; then
  rm -rf "$cache/em"
  mkdir -p "$cache/em"
  cp -a /usr/share/emscripten/cache/. "$cache/em/"
  rm -f "$cache/em/cache.lock"
fi
# An empty value turns the frozen flag off (any other text counts as set).
export EM_CACHE=$cache/em EM_FROZEN_CACHE=

work=$cache/src
rm -rf "$work"
mkdir -p "$work" "$prefix"
(cd "$work" && apt-get source -qq --download-only $SRC_PKGS >/dev/null 2>&1 || apt-get source -qq --download-only $SRC_PKGS)
(cd "$work" && for d in *.dsc; do dpkg-source --no-check -x "$d" >/dev/null; done)
dir_of() { find "$work" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | head -1; }

log=$cache/build.log
: >"$log"
# Progress goes to stderr: the callers keep stdout for the cache folder.
step() { echo "web deps: $*" >&2; }
run() { "$@" >>"$log" 2>&1 || { echo "failed: $* (see $log)" >&2; tail -30 "$log" >&2; exit 1; }; }

common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
  -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POLICY_DEFAULT_CMP0077=NEW)

build_cmake() { # dir build-subdir args...
  local d=$1; shift
  run emcmake cmake -S "$d" -B "$d/build-wasm" "${common[@]}" "$@"
  run cmake --build "$d/build-wasm" -j"$jobs"
  run cmake --install "$d/build-wasm"
}

step "SDL2"
sdl=$(dir_of libsdl2)
build_cmake "$sdl" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF

step "FreeType"
ft=$(dir_of freetype)
build_cmake "$ft" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_ZLIB=ON -DFT_REQUIRE_ZLIB=OFF

step "Box2D"
b2=$(dir_of box2d)
build_cmake "$b2" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF

step "SDL2_image"
img=$(dir_of libsdl2-image)
build_cmake "$img" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_VENDORED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2_DIR="$prefix/lib/cmake/SDL2"

step "SDL2_mixer"
mix=$(dir_of libsdl2-mixer)
build_cmake "$mix" -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF \
  -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_WAVPACK=OFF -DSDL2MIXER_CMD=OFF \
  -DSDL2_DIR="$prefix/lib/cmake/SDL2"

step "SDL2_ttf"
ttf=$(dir_of libsdl2-ttf)
build_cmake "$ttf" -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2_DIR="$prefix/lib/cmake/SDL2" -Dfreetype_DIR="$prefix/lib/cmake/freetype"

rm -rf "$work"
touch "$cache/done"
echo "$cache"
