#!/usr/bin/env bash
# The browser build: installs what is missing (scripts/web_deps.sh), builds the page into
# build/web/ (JOBS compile jobs, default every core) and serves it on 127.0.0.1 (PORT, default
# 8000) until stopped, sending the build's brotli or gzip copies to browsers that take them
# (scripts/serve_web.py). --build-only stops after the build.
# Page options in the address: ?server=URL (the maker's server, which must send CORS headers),
# ?setting=KEY=VALUE (repeatable), ?scenario=NAME (plays scenarios/NAME on simulated time).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/common.sh
root_first scripts/web_deps.sh
port=${PORT:-8000}
build_only=0
[ "${1:-}" = "--build-only" ] && build_only=1
cache=$(JOBS=$jobs scripts/web_deps.sh | tail -1)
export EM_CACHE=$cache/em EM_FROZEN_CACHE= NODE_PATH=/usr/share/nodejs
if [ ! -f build/wasm/CMakeCache.txt ] || ! grep -q "TAVIMO_WEB_CACHE:PATH=$cache\$" build/wasm/CMakeCache.txt; then
  emcmake cmake -S . -B build/wasm -DCMAKE_BUILD_TYPE=Release -DTAVIMO_WEB_CACHE="$cache" \
    -DTAVIMO_WEB_OUTPUT_DIR="$PWD/build/web" >/dev/null
fi
quiet_build build/wasm -j"$jobs"
test -f build/web/index.html -a -f build/web/index.wasm -a -f build/web/packages.json -a -f build/web/sw.js
[ "$build_only" = 1 ] && exit 0
echo "Tavimo in the browser: http://127.0.0.1:$port/  (Ctrl-C stops the server)"
exec python3 scripts/serve_web.py "$port" build/web
