#!/usr/bin/env bash
# Renders the main window with a generated price list to docs/screenshot.png
# as a real X server shows it: a private Xvfb (a free display number) with
# the openbox window manager, the program on Qt's xcb platform, the picture
# read back from the server's screen. Builds what it needs into build/ (or
# the folder given as $1). scripts/setup.sh installs Xvfb and openbox.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build}"
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" --parallel 2 --target trelm-generate-pricelist trelm-window-screenshot

WORK="$(mktemp -d)"
XVFB_PID=""
WM_PID=""
cleanup() {
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# Xvfb writes the display number it chose to the given descriptor.
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
XVFB_PID=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$WORK/display")"
openbox --sm-disable >/dev/null 2>&1 &
WM_PID=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

"$BUILD_DIR/bench/trelm-generate-pricelist" --lines 200 --seed 3 "$WORK/pricelist.txt"
QT_QPA_PLATFORM=xcb "$BUILD_DIR/bench/trelm-window-screenshot" \
  "$ROOT/docs/screenshot.png" "$WORK/pricelist.txt"
echo "wrote $ROOT/docs/screenshot.png"
