#!/usr/bin/env bash
# Builds the Debian package (build-package/tavimo_<version>_<arch>.deb) with the distribution's
# hardening flags, refreshes its screenshots through the scenario runner, and checks the result:
# desktop-file-validate, appstreamcli validate and lintian (any error fails the script).
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/deps.sh --package
out=build-package
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Only the program and the packaging files: cpack installs without building the tests first.
cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=Release -DTAVIMO_LINK_SYSTEM_FONTS=ON -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
quiet_build "$out" -j"$jobs" --target tavimo tavimo_packaging_files

# The screenshots the metainfo names, at the size of the sharper pictures: the demo's own shots.
shots="$out/screenshots"
rm -rf "$shots"
mkdir -p "$shots"
{ echo "screen 640 960"; cat scenarios/demo.scn; } > "$shots/screenshots.scn"
(headless && "$out/tavimo" --scenario "$shots/screenshots.scn" --out "$shots/run" >/dev/null)
mkdir -p packaging/screenshots
cp "$shots/run/menu.png" packaging/screenshots/menu.png
cp "$shots/run/step_covered.png" packaging/screenshots/cooking.png
cp "$shots/run/decorated.png" packaging/screenshots/decorated.png

desktop-file-validate "$out/packaging/com.mirovak.tavimo.desktop"
appstreamcli validate --no-net --pedantic "$out/packaging/com.mirovak.tavimo.metainfo.xml" >/dev/null

rm -f "$out"/tavimo_*.deb
(cd "$out" && cpack -G DEB >/dev/null)
deb=$(ls "$out"/tavimo_*.deb)
# Errors fail; the warnings left are listed for the reader.
lintian --fail-on error "$deb" || {
  echo "lintian found errors in $deb" >&2
  exit 1
}
echo "$deb"
