#!/usr/bin/env bash
# Plays the demo and every test scenario with the game built at two commits and compares what they
# wrote (dumps and shots) byte for byte, with the exit codes. A change that no player can see shows
# every scenario "same".
#   tools/same_play.sh OLD [NEW]      (NEW defaults to the work tree as it is, uncommitted edits included)
# Exit code 0 when every scenario plays the same, 1 when one differs, 2 on a usage or build error.
set -eu
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: tools/same_play.sh OLD [NEW]" >&2
  exit 2
fi
root=$(git rev-parse --show-toplevel)
cd "$root"
work=${SAME_PLAY_DIR:-$root/build-same-play}
. "$root/scripts/common.sh"
mkdir -p "$work"
headless

# Checks out REV (or uses the work tree for "") and builds its game binary; prints the source folder.
build_rev() {
  local rev=$1 name=$2 src
  if [ -z "$rev" ]; then
    src=$root
  else
    src=$work/src-$name
    # A checkout of the same commit is kept between runs, so its build is only brought up to date.
    if [ "$(git -C "$src" rev-parse HEAD 2>/dev/null)" != "$rev" ]; then
      git worktree remove --force "$src" >/dev/null 2>&1 || rm -rf "$src"
      git worktree prune
      git worktree add --detach -q "$src" "$rev" >&2
    fi
  fi
  # The same build folder serves the work tree and a checkout: start it again when its source moved.
  local cache=$work/build-$name/CMakeCache.txt
  if [ -f "$cache" ] && ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$src" "$cache"; then rm -rf "$work/build-$name"; fi
  cmake -S "$src" -B "$work/build-$name" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$work/build-$name" -j"$jobs" --target tavimo >/dev/null
  echo "$src"
}

old_rev=$(git rev-parse --verify "$1^{commit}") || exit 2
new_rev=""
[ $# -eq 2 ] && { new_rev=$(git rev-parse --verify "$2^{commit}") || exit 2; }
old_src=$(build_rev "$old_rev" old) || { echo "build of $1 failed" >&2; exit 2; }
new_src=$(build_rev "$new_rev" new) || { echo "build of ${2:-the work tree} failed" >&2; exit 2; }

# The scenarios as the newer tree has them, so both builds play the same input.
mapfile -t scenarios < <(cd "$new_src" && ls scenarios/*.scn tests/*/data/*.scn 2>/dev/null | sort)
differ=0
for scn in "${scenarios[@]}"; do
  label=${scn//\//_}
  label=${label%.scn}
  codes=()
  for side in old new; do
    out=$work/out-$side/$label
    rm -rf "$out" "$out.docs"
    mkdir -p "$(dirname "$out")"
    set +e
    "$work/build-$side/tavimo" --scenario "$new_src/$scn" --out "$out" >"$out.log" 2>&1
    codes+=($?)
    set -e
  done
  if [ "${codes[0]}" != "${codes[1]}" ]; then
    echo "DIFFERS  $scn (exit ${codes[0]} -> ${codes[1]})"
    differ=1
  elif changed=$(diff -rq "$work/out-old/$label" "$work/out-new/$label" 2>&1); then
    echo "same     $scn (exit ${codes[0]}, $(find "$work/out-new/$label" -type f | wc -l) files)"
  else
    echo "DIFFERS  $scn"
    echo "$changed" | sed 's/^/         /'
    differ=1
  fi
done
exit $differ
