# Sourced by the scripts (after they cd to the checkout): what they share.
#   jobs         compile jobs: JOBS, else every core
#   headless     exports the drivers that run the game and its tests with no display or sound card
#   as_root CMD  runs CMD as root (directly, or through sudo without a password), else fails
#   apt_need [OPT..] P..  installs those of the Debian packages P.. that are missing (apt_updated=1
#                when it updated the lists)
#   npm_ready    the npm packages of package-lock.json (playwright-core drives Debian's chromium;
#                it never downloads a browser)
#   quiet_build, quiet_ctest  a build and a ctest run that print what went wrong and a summary
#   root_first SCRIPT..  for a user who is neither root nor a sudoer: prints once all that the
#                scripts (deps.sh, web_deps.sh, with their options) need run as root, and stops
#   phase TEXT   one line saying what comes next and roughly how long it takes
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

can_root() { [ "$(id -u)" = 0 ] || { command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; }; }

# TAVIMO_LIST_MISSING=1: only prints the missing packages, one a line.
apt_need() {
  local opts=() p missing=""
  while [ "${1:-}" != "${1#-}" ]; do opts+=("$1"); shift; done
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  if [ "${TAVIMO_LIST_MISSING:-}" = 1 ]; then
    for p in $missing; do echo "$p"; done
    return 0
  fi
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

root_first() {
  can_root && return 0
  local script pkgs="" sources=""
  while [ $# -gt 0 ]; do
    script=$1
    shift
    local args=()
    while [ $# -gt 0 ] && [ "${1#-}" != "$1" ]; do args+=("$1"); shift; done
    local out
    out=$(TAVIMO_LIST_MISSING=1 "$script" "${args[@]}")
    pkgs="$pkgs $(printf '%s\n' "$out" | grep -v '^sources ' | tr '\n' ' ')"
    sources="$sources$(printf '%s\n' "$out" | sed -n 's/^sources //p')"
  done
  pkgs=$(echo $pkgs)
  [ -z "$pkgs" ] && [ -z "$sources" ] && return 0
  echo "Needs root first. Run as root, then this script again:" >&2
  if [ -n "$sources" ]; then
    # web_deps.sh prints "sources FILE", the source entries to write there, as a base64 line
    local file=${sources%% *}
    echo "  cat > $file <<'EOF'" >&2
    echo "${sources#* }" | base64 -d >&2
    echo "EOF" >&2
  fi
  echo "  apt-get update" >&2
  [ -n "$pkgs" ] && echo "  apt-get install -y --no-install-recommends $pkgs" >&2
  exit 1
}

phase() { echo "== $*" >&2; }
