#!/usr/bin/env bash
# The browser build's download size and its page-load-to-first-frame time as a ratio against a
# bare SDL page, in headless chromium (builds the page first; RUNS loads each, default 7).
set -eu
cd "$(dirname "$0")/.."
. scripts/common.sh
scripts/run_web.sh --build-only
npm_ready
node tests/web/bench.mjs
