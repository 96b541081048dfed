#!/usr/bin/env bash
# The browser build's download size and its page-load-to-first-frame time as a ratio against a
# bare SDL page, in headless chromium (builds the page first; RUNS loads each, default 7).
set -eu
cd "$(dirname "$0")/.."
scripts/run_web.sh --build-only
if [ ! -f node_modules/playwright-core/package.json ]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null
fi
node tests/web/bench.mjs
