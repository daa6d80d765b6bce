#!/usr/bin/env bash
# The roads: the installed program driven from outside, as a person uses it.
#   run.sh <build folder> <log folder> [road...]
# installs the build (an optimised one, as users get it) into a fresh prefix,
# starts a desktop session of its own (tests/roads/session.sh) and walks each
# road in it: every road starts the simulated drive as `scripts/run --sim`
# starts it and the installed program beside it, with a home and temporary
# folder of its own. A road named "<road>:memcheck" walks under valgrind's
# memcheck. Screenshots of every step and the program's output go into
# <log folder>/<road>/. Without roads named, all of ROADS (below) are walked.
set -euo pipefail
# The roads reach no network but the machine's own loopback: the program's
# scanners would otherwise probe the addresses of the networks the machine is
# on (a new project's scan starts on its drive's factory address). As root,
# the whole walk runs in a network namespace of its own with only loopback up.
if [ -z "${CALDX_ROADS_NETNS:-}" ] && [ "$(id -u)" -eq 0 ] && command -v unshare > /dev/null && command -v ip > /dev/null; then
  export CALDX_ROADS_NETNS=1
  exec unshare --net -- bash -c 'ip link set lo up && exec bash "$0" "$@"' "$0" "$@"
fi
top=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
logs=$(cd "$2" && pwd)
shift 2
roads=("$@")
if [ ${#roads[@]} -eq 0 ]; then
  # shellcheck disable=SC2207
  roads=($(/usr/bin/python3 "$top/tests/roads/roads.py" --list))
fi

work=$(mktemp -d /tmp/caldx_roads_XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }

walk() {
  local road=$1 out=$logs/${1//:/-}
  rm -rf "$out"
  mkdir -p "$out"
  local t0=$SECONDS rc=0 sim=--sim
  # A road named after a kind the simulated drive can be starts it as that.
  case $road in
    option-module|option-module:*) sim=--sim=option-module ;;
    kor4|kor4:*) sim=--sim=kor4 ;;
    vyxp|vyxp:*) sim=--sim=vyxp ;;
  esac
  ROADS_PREFIX=$prefix ROADS_OUT=$out ROADS_WORK=$work/${road//:/-} ROADS_ROAD=$road \
    CALDX_RUN_PROGRAM="$top/tests/roads/roads.py" "$top/scripts/run" $sim >"$out/road.log" 2>&1 || rc=$?
  if [ $rc -eq 0 ]; then
    echo "road $road: passed ($((SECONDS - t0)) s)"
  else
    echo "road $road: FAILED ($((SECONDS - t0)) s); screenshots and logs in $out"
    tail -n 40 "$out/road.log" | sed 's/^/    /'
  fi
  return $rc
}

# ROADS_JOBS roads at a time (default 2), each in a session of its own: a
# road spends much of its time waiting for the program or valgrind.
export -f walk
export top prefix logs work
jobs=${ROADS_JOBS:-2}
for road in "${roads[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  ( "$top/tests/roads/session.sh" "$work/session-${road//:/-}" bash -c 'walk "$0"' "$road" &&
    touch "$work/passed-${road//:/-}" ) &
done
wait
status=0
for road in "${roads[@]}"; do
  [ -e "$work/passed-${road//:/-}" ] || status=1
done
echo "roads: ${SECONDS} s wall"
exit $status
