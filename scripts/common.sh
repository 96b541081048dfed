# Sourced by the scripts (after they cd to the checkout): what they share.
#   jobs         compile jobs: JOBS, else every core
#   headless     exports the drivers that run the game and its tests with no display or sound card
#   as_root CMD  runs CMD as root (directly, or through sudo without a password), else fails
#   apt_need [OPT..] P..  installs those of the Debian packages P.. that are missing (apt_updated=1
#                when it updated the lists)
#   npm_ready    the npm packages of package-lock.json (playwright-core drives Debian's chromium;
#                it never downloads a browser)
#   quiet_build, quiet_ctest  a build and a ctest run that print what went wrong and a summary
jobs=${JOBS:-$(nproc)}

headless() { export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy; }

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then sudo "$@"
  else
    echo "Needs root for: $*" >&2
    exit 1
  fi
}

apt_need() {
  local opts=() p missing=""
  while [ "${1:-}" != "${1#-}" ]; do opts+=("$1"); shift; done
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" != 0 ] && ! { command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; }; then
    echo "Missing packages. Run as root:" >&2
    echo "  apt-get install -y$missing" >&2
    exit 1
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  apt_updated=1
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${opts[@]}" $missing >/dev/null
}

npm_ready() {
  if [ ! -f node_modules/playwright-core/package.json ]; then
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null
  fi
}

# cmake --build DIR [args]: warnings and errors only (also of a re-run of cmake it sets off).
quiet_build() {
  local dir=$1
  shift
  set -o pipefail
  cmake --build "$dir" "$@" 2>&1 | sed -E \
    -e '/^\[ *[0-9]+%\] /d' \
    -e '/^Consolidate compiler generated dependencies of target /d' \
    -e '/^-- (Configuring done|Generating done|Build files have been written to: )/d'
}

# ctest [args] in the current folder: the failures with their output, then ctest's summary.
quiet_ctest() {
  set -o pipefail
  ctest --output-on-failure "$@" 2>&1 | sed -E \
    -e '/^ *Start +[0-9]+: /d' \
    -e '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$/d'
}
