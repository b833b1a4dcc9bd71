#!/usr/bin/env bash
# Screenshots of the desktop program on a virtual display with a window manager and a
# tray: the window as it opens, its tray menu, and the window maximized.
#   bash bench/shell/screenshots.sh [build-dir] [out-dir]
set -euo pipefail
build=$(realpath "${1:-build}")
out=$(realpath -m "${2:-$build/shell-screens}")
mkdir -p "$out"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" HOME="$work/home" NO_AT_BRIDGE=1 GDK_BACKEND=x11
unset DBUS_SESSION_BUS_ADDRESS XDG_DATA_HOME XDG_CACHE_HOME XDG_CONFIG_HOME WAYLAND_DISPLAY
mkdir -p "$HOME"
xsetroot -solid '#3b4252' 2>/dev/null || true
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 1
trayer --edge top --align right --widthtype request --height 28 --SetDockType true --tint 0x2e3440 \
  --transparent true --alpha 0 >/dev/null 2>&1 &
pids+=($!)
sleep 1
ZARVO_REPORT_LOAD=1 "$build/zarvo-ai" 2>"$work/app.log" &
pids+=($!)
for _ in $(seq 200); do grep -q load-finished "$work/app.log" && break; sleep 0.1; done
sleep 1.5
import -window root "$out/1-window.png"

icon=$(xdotool search --name '^Zarvo AI$' | while read -r id; do
  w=$(xwininfo -id "$id" | awk '/Width:/ {print $2}')
  xwininfo -id "$id" | grep -q IsViewable && [[ $w -lt 100 ]] && echo "$id"
done | head -1)
xdotool mousemove --window "$icon" 8 8 click 3
sleep 1
import -window root "$out/2-tray-menu.png"
xdotool key Escape

window=$(xdotool search --name '^Zarvo AI - ' | head -1)
xdotool windowactivate --sync "$window" key --clearmodifiers super+Up 2>/dev/null || true
xdotool windowsize "$window" 100% 100%
sleep 1.5
import -window root "$out/3-large.png"
echo "screenshots in $out"
