#!/usr/bin/env bash
# The installed program runs on its own:
#   installed_program.sh <build folder>
# installs the build into a fresh prefix, checks that the installed program
# and libraries search only their own folder ($ORIGIN), then starts
# <prefix>/bin/caldx on a private X server (Xvfb) with an empty home folder
# while the build's own folder of libraries is out of reach (an empty folder
# is mounted over it in a mount namespace of this check's own) and a
# temporary folder of its own, and waits for its main window. It also checks that the data files the program ships were
# installed beside it and put into the new user's folder on that first start.
# Exit 77 (skipped) where no mount namespace can be made.
set -euo pipefail
build=$(cd "$1" && pwd)

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

if [ "${CALDX_IN_NAMESPACE:-}" != 1 ]; then
  if ! unshare -m --propagation private true 2>/dev/null; then
    echo "SKIPPED: no mount namespace (needs root or user namespaces)"
    exit 77
  fi
  work=$(mktemp -d /tmp/caldx_install_XXXXXX)
  trap 'rm -rf "$work"' EXIT
  prefix=$work/prefix
  cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install"; }
  home=$prefix/lib/caldris
  [ -x "$prefix/bin/caldx" ] || fail "no $prefix/bin/caldx"
  for data in ostrel.xml stdmotor.ddf vyxstdmotor.ddf rkstdmotor.ddf RkInitialize.ini Caldx.res Zentar.res; do
    [ -f "$home/$data" ] || fail "$data is not installed beside the program"
  done
  ls "$home"/*Test.res >/dev/null 2>&1 && fail "a test resource module was installed"
  # The program and the libraries installed beside it (none where ours were
  # linked into the program as static archives).
  shopt -s nullglob
  modules=("$home/caldx" "$home"/*.so)
  shopt -u nullglob
  for f in "${modules[@]}"; do
    dyn=$(readelf -d "$f")
    case $dyn in
      *"$build"*) fail "$(basename "$f") still searches the build folder: $(grep -E 'R(UN)?PATH' <<<"$dyn")" ;;
    esac
    grep -qE 'R(UN)?PATH.*\[\$ORIGIN\]' <<<"$dyn" || fail "$(basename "$f") does not search its own folder"
  done
  CALDX_IN_NAMESPACE=1 unshare -m --propagation private bash "$0" "$build" "$work"
  exit $?
fi

# In the namespace: the build's libraries are gone from reach.
work=$2
prefix=$work/prefix
mkdir -p "$work/empty" "$work/user"
mount --bind "$work/empty" "$build/bin"
[ ! -e "$build/bin/libzentar.so" ] || fail "the build's libraries are still in reach"

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
# Until Xvfb names its display or ends; the test's time-out bounds it.
until [ -s "$work/display" ]; do
  kill -0 $xvfb 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.05
done
export DISPLAY=":$(tr -d '\n' <"$work/display")"

# The program's windows as the X server reports them: each change of the
# screen's windows is a moment to look for the main window.
exec {xevents}< <(exec xev -display "$DISPLAY" -root -event substructure 2>/dev/null)
xev=$!
# A temporary folder of its own: a program the same user runs elsewhere
# keeps its single-instance guard in the user's usual one.
mkdir -p "$work/tmp"
env -i PATH="$PATH" DISPLAY="$DISPLAY" HOME="$work/user" XDG_RUNTIME_DIR="$work/user" TMPDIR="$work/tmp" \
  ASAN_OPTIONS=detect_leaks=0 "$prefix/bin/caldx" >"$work/caldx.log" 2>&1 &
caldx=$!
# The end of the program ends the stream of events too.
(tail --pid=$caldx -f /dev/null; kill $xev 2>/dev/null) &
watcher=$!
main_window() { xwininfo -root -tree 2>/dev/null | grep -q '"Coldmere - Caldris Pro"'; }
shown=0
if main_window; then
  shown=1
else
  # Until the window shows or the program ends; the test's time-out bounds it.
  while IFS= read -r line <&$xevents; do
    case $line in
      *Notify*) if main_window; then shown=1; break; fi ;;
    esac
  done
  [ $shown = 1 ] || ! main_window || shown=1
fi
kill $xev 2>/dev/null || true
exec {xevents}<&-
alive=0
kill -0 $caldx 2>/dev/null && alive=1
kill $caldx 2>/dev/null || true
wait $caldx 2>/dev/null || true
wait $watcher 2>/dev/null || true
kill $xvfb 2>/dev/null || true
wait $xvfb 2>/dev/null || true
[ $alive = 1 ] && [ $shown = 1 ] || { cat "$work/caldx.log"; fail "the installed program did not show its main window"; }

user="$work/user/Documents/Coldmere/Caldris Pro"
for data in stdmotor.ddf vyxstdmotor.ddf rkstdmotor.ddf RkInitialize.ini; do
  [ -f "$user/$data" ] || fail "$data was not put into the new user's folder"
done
echo "The installed program started on its own and showed its main window."
