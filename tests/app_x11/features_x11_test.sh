#!/usr/bin/env bash
# The window's find, copy and drop under a real X server (Xvfb) with a window
# manager (openbox), driven by real input events (xdotool) and checked by
# reading the clipboard back through another X client (xclip).
#
#   features_x11_test.sh TRELM_VIEWER DRAG_SOURCE
#
# 1. Drop: a drag source drags b.txt, a folder and a.txt (a DOS list) onto
#    the window; the folder's error box is answered, both lists are imported
#    in the order given, the DOS umlaut converted.
# 2. Copy: Ctrl+A, Ctrl+C: the clipboard holds the title line and the rows
#    in that order, as text and as an HTML table.
# 3. Find: Ctrl+F, typing "dritte", Esc, Ctrl+C: the found row alone.
set -euo pipefail
viewer=$1
dragSource=$2

work=$(mktemp -d /tmp/trelm-x11-XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A free display number.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1

# Two price lists: b.txt in Windows-1252, a.txt from DOS (0x81 is u-umlaut).
line() { # NUMMER BEZEICHNUNG(ASCII padded by bytes) [raw bytes for BEZEICHNUNG]
    printf '1234567%-11s%-29s0000000000000A07001211%s%s\r\n' "$1" "$2" 0001999 0002499
}
{ line B1 Zweite; line B2 "Dritte Sorte"; } >"$work/b.txt"
printf '1234567%-11sSchl\x81ssel%20s0000000000000A07001211%s%s\r\n' A1 "" 0001999 0002499 >"$work/a.txt"
mkdir "$work/folder"

# The program in a directory of its own, so that its working file goes there.
mkdir "$work/bin"
cp "$viewer" "$work/bin/trelm-viewer"
HOME="$work" LC_ALL=C.UTF-8 "$work/bin/trelm-viewer" >"$work/viewer.log" 2>&1 &
viewerPid=$!
pids+=($viewerPid)
window=$(xdotool search --sync --onlyvisible --name 'Trelm Datei-Format Import' | head -1)
[ -n "$window" ] || fail "no window"
xdotool windowmove --sync "$window" 300 100
xdotool windowactivate --sync "$window"

# 1. Drop.
"$dragSource" "$work/b.txt" "$work/folder" "$work/a.txt" >"$work/drag.log" 2>&1 &
pids+=($!)
source=$(xdotool search --sync --onlyvisible --name 'trelm drag source' | head -1)
xdotool windowmove --sync "$source" 0 0
sleep 0.5
xdotool mousemove --sync 60 60 mousedown 1
for step in 100 200 300 400 500 600; do xdotool mousemove --sync "$step" 300; sleep 0.1; done
sleep 0.3
xdotool mouseup 1
# The folder's error: a message box captioned "Viewer"; Return answers it.
box=""
for _ in $(seq 100); do
    box=$(xdotool search --onlyvisible --name '^Viewer$' 2>/dev/null | head -1 || true)
    [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || fail "no error box for the dropped folder"
xdotool windowactivate --sync "$box" key Return
sleep 1
xdotool windowactivate --sync "$window"

clipboardText() { xclip -selection clipboard -o -t UTF8_STRING; }
clipboardHtml() { xclip -selection clipboard -o -t text/html; }

# 2. Copy everything.
xdotool mousemove --sync 600 400 click 1
xdotool key --clearmodifiers ctrl+a
sleep 0.3
xdotool key --clearmodifiers ctrl+c
sleep 0.5
text=$(clipboardText | tr -d '\r')
expected=$(printf 'BBN\tNUMMER\tBEZEICHNUNG\t\n1234567\tB1\tZweite\t\n1234567\tB2\tDritte Sorte\t\n1234567\tA1\tSchlüssel\t')
got=$(printf '%s\n' "$text" | cut -f1-3 | sed 's/$/\t/')
[ "$got" = "$expected" ] || fail "copied text:
$text"
html=$(clipboardHtml)
[[ "$html" == *"<td>Schlüssel</td>"* ]] || fail "copied HTML: $html"
[ "$(grep -o '<tr>' <<<"$html" | wc -l)" -eq 4 ] || fail "HTML rows: $html"

# 3. Find.
xdotool key --clearmodifiers ctrl+f
sleep 0.3
xdotool type --delay 50 'DRITTE'
sleep 0.3
xdotool key Escape
sleep 0.3
xdotool key --clearmodifiers ctrl+c
sleep 0.5
text=$(clipboardText | tr -d '\r')
[ "$(printf '%s\n' "$text" | wc -l)" -eq 2 ] || fail "found row copy: $text"
[[ "$(printf '%s\n' "$text" | sed -n 2p)" == $'1234567\tB2\tDritte Sorte\t'* ]] || fail "found row: $text"

# Close the window; the working file goes with it.
xdotool windowactivate --sync "$window" key --clearmodifiers alt+F4
for _ in $(seq 100); do kill -0 "$viewerPid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$viewerPid" 2>/dev/null && fail "the window did not close"
echo "PASS: drop, copy and find under X"
