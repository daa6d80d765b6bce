#!/usr/bin/env bash
# A desktop session of its own for the roads:
#   session.sh <folder> <command...>
# starts an X server (Xvfb) with a window manager (openbox), a session D-Bus
# (which starts the accessibility bus when asked), runs the command in it and
# stops them all afterwards. The folder keeps their logs.
set -euo pipefail
dir=$1
shift
mkdir -p "$dir"

pids=()
stop() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[$i]}" 2>/dev/null || true
    wait "${pids[$i]}" 2>/dev/null || true
  done
}
trap stop EXIT

Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
pids+=($!)
for _ in $(seq 1 1200); do
  [ -s "$dir/display" ] && break
  sleep 0.05
done
[ -s "$dir/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$dir/display")"

export XDG_RUNTIME_DIR=$dir/runtime
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" \
  --print-address=4 4>"$dir/bus" 2>"$dir/dbus.log" &
pids+=($!)
for _ in $(seq 1 1200); do
  [ -s "$dir/bus" ] && break
  sleep 0.05
done
[ -s "$dir/bus" ] || { echo "the session bus did not start" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$dir/bus")

openbox --sm-disable >"$dir/openbox.log" 2>&1 &
pids+=($!)
# The window manager is up once it has taken the root window's
# _NET_SUPPORTING_WM_CHECK.
for _ in $(seq 1 1200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done

# The accessibility bus, started through the session bus, with its registry.
export NO_AT_BRIDGE=0 GTK_A11Y=none
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$dir/at-spi.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 1200); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
  sleep 0.05
done

status=0
"$@" || status=$?
exit $status
