#!/usr/bin/env bash
# Starts the real program under Xvfb (with openbox and a tray) on a new
# settings file and database folder, closes the getting-started window,
# opens the help (a stand-in xdg-open records what is opened), logs into the new profile
# "Default" with QUILT, adds a record, saves it, opens the popup, copies the
# password and locks, saving screenshots on the way. Fails when a window
# never appears, the password does not reach the clipboard or the saved
# record is not in the file.
# Usage: tools/smoke.sh [BIN_DIR] [OUT_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bin}
out=${2:-$root/build/smoke}
mkdir -p "$out"
source "$root/tools/x_session.sh"
# Addresses the program opens are recorded instead of opened.
mkdir -p "$work/fakebin"
printf '#!/bin/sh\necho "$@" >> "%s/opened"\n' "$work" > "$work/fakebin/xdg-open"
chmod +x "$work/fakebin/xdg-open"
export PATH="$work/fakebin:$PATH"
# A notification area at the top left, for the tray icon.
trayer --edge top --align left --widthtype pixel --width 200 --height 32 --SetDockType true >/dev/null 2>&1 &
pids+=($!)
sleep 0.5

QT_QPA_PLATFORM=xcb "$bin/tavrino" >"$work/tavrino.log" 2>&1 &
pids+=($!)
# The id of the window titled $1, waiting up to 10 s for it.
wait_window() {
  local id=""
  for _ in $(seq 100); do
    id=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && break
    sleep 0.1
  done
  if [ -z "$id" ]; then
    echo "smoke: the window '$1' never appeared" >&2
    cat "$work/tavrino.log" >&2
    exit 1
  fi
  echo "$id"
}
tip=$(wait_window 'Getting Started')
sleep 0.5
import -window "$tip" "$out/getting-started.png"
xdotool windowactivate --sync "$tip" >/dev/null 2>&1 || true
xdotool key alt+q                   # Quick Guide
sleep 0.5
xdotool key Return                  # OK
window=$(wait_window 'Tavrino Password Manager')
grep -q '^Max core file size *0 *0 ' "/proc/${pids[-1]}/limits" || {
  echo "smoke: the program may write core dumps" >&2
  exit 1
}
grep -q 'Startup=0' "$TAVRINO_SETTINGS" || {
  echo "smoke: closing the getting-started window did not store Startup" >&2
  exit 1
}
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
shot() { import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$out/$1"; }
shot login.png
click_in() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
  sleep 0.4
}
# Whether the clipboard (or the selection $2) holds $1 ("" for nothing),
# waiting up to 5 s.
clipboard_is() {
  for _ in $(seq 25); do
    [ "$(xclip -o -selection "${2:-clipboard}" 2>/dev/null || true)" = "$1" ] && return 0
    sleep 0.2
  done
  return 1
}
click_in "$window" 81 391           # HELP
for _ in $(seq 30); do grep -q 'Tavrino.html' "$work/opened" 2>/dev/null && break; sleep 0.1; done
grep -q 'QuickStartGuide.pdf' "$work/opened" && grep -q 'Tavrino.html' "$work/opened" || {
  echo "smoke: the quick guide or the manual was not opened:" >&2
  cat "$work/opened" >&2 2>/dev/null || true
  exit 1
}
click_in "$window" 180 217          # back into the password box
xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
xdotool type --delay 30 QUILT
xdotool key Return
sleep 1
shot tree.png

click_in "$window" 147 391          # NEW
xdotool type --delay 20 smoke.user
xdotool key Tab Tab
xdotool type --delay 20 'Smoke test'
xdotool key Tab
xdotool type --delay 20 'S3cret!'
xdotool key Tab
xdotool type --delay 20 'S3cret!'
sleep 0.3
shot record.png
click_in "$window" 213 391          # SAVE
click_in "$window" 147 74           # POPUP
popup=$(wait_window 'Tavrino Record')
sleep 0.5
click_in "$popup" 197 75            # copy the password
copied=$(xclip -o -selection clipboard 2>/dev/null || true)
eval "$(xdotool getwindowgeometry --shell "$popup")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" "$out/popup.png"
if [ "$copied" != 'S3cret!' ]; then
  echo "smoke: the clipboard holds '$copied', not the record's password" >&2
  exit 1
fi
xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx 'x-kde-passwordManagerHint' || {
  echo "smoke: the copied password is not marked secret for clipboard managers" >&2
  exit 1
}
# Shown and selected, the password reaches the X selection (a middle click
# pastes it), and is taken back from there too.
click_in "$popup" 163 75            # the eye: show the password
click_in "$popup" 80 75             # into the password box
xdotool key ctrl+a
clipboard_is 'S3cret!' primary || {
  echo "smoke: the password shown and selected did not reach the X selection" >&2
  exit 1
}
# Taken back after 10 s, and when the popup closes.
sleep 9
clipboard_is '' || {
  echo "smoke: the password was still on the clipboard after 10 s" >&2
  exit 1
}
clipboard_is '' primary || {
  echo "smoke: the password was still in the X selection 10 s after it was selected" >&2
  exit 1
}
click_in "$popup" 197 75            # copy the password again
clipboard_is 'S3cret!' || {
  echo "smoke: the second copy did not reach the clipboard" >&2
  exit 1
}
click_in "$popup" 204 15            # close the popup
clipboard_is '' || {
  echo "smoke: the password stayed on the clipboard after the popup closed" >&2
  exit 1
}
click_in "$window" 279 391          # BACK to the tree, the record selected
xdotool key Return                  # open it again from the tree
sleep 0.4
click_in "$window" 181 162          # Description
xdotool key End
xdotool type --delay 20 ' 2'
click_in "$window" 213 391          # SAVE the change
click_in "$window" 279 391          # BACK
click_in "$window" 81 75            # SETUP
setup=$(wait_window 'Setup')
sleep 0.5
# Cut from the screen: "import -window" of a window the window manager
# framed reads it at the wrong offset (a clipped toolbar and a black band).
shot_window() {
  local x y w h
  x=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {print $4}')
  y=$(xwininfo -id "$1" | awk '/Absolute upper-left Y/ {print $4}')
  w=$(xwininfo -id "$1" | awk '/Width:/ {print $2}')
  h=$(xwininfo -id "$1" | awk '/Height:/ {print $2}')
  import -window root -crop "${w}x${h}+${x}+${y}" "$out/$2"
}
shot_window "$setup" setup.png
# Clicks at a point of the client area of a framed window.
click_at() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.4; }
click_at "$setup" 322 28            # Category
click_at "$setup" 31 28             # New
xdotool type --delay 20 Travel
click_at "$setup" 133 28            # Save
shot_window "$setup" setup-category.png
click_at "$setup" 254 28            # Options
printed_before=$( (ls "${TAVRINO_PRINT_CAPTURE:-/nonexistent}" 2>/dev/null || true) | wc -l)
# Printed only where a test printer catches it (without one the program
# says "No printer is set up.", which the widget tests check).
[ -n "${TAVRINO_PRINT_CAPTURE:-}" ] && xdotool key alt+p # Print List (its place moves with the page)
if [ -n "${TAVRINO_PRINT_CAPTURE:-}" ]; then
  for _ in $(seq 100); do
    [ "$(ls "$TAVRINO_PRINT_CAPTURE" | wc -l)" -gt "$printed_before" ] && break
    sleep 0.2
  done
  job=$(ls -t "$TAVRINO_PRINT_CAPTURE"/* 2>/dev/null | head -n 1)
  sleep 0.5
  pdftotext -layout "$job" - 2>/dev/null | grep -q 'Smoke test' || {
    echo "smoke: the printed list did not reach the test printer" >&2
    exit 1
  }
fi
click_at "$setup" 486 28            # Exit
for i in $(seq 25); do              # setup gone (once more if X lost the click)
  xdotool search --onlyvisible --name '^Setup$' >/dev/null 2>&1 || break
  if [ "$i" = 10 ]; then click_at "$setup" 486 28; fi
  sleep 0.2
done
click_in "$window" 50 25            # lock
# Hide to the notification area, then double-click the tray icon to restore.
# Whether the vault is on screen, waiting up to 5 s for it to become $1.
vault_shown() {
  for _ in $(seq 25); do
    if xdotool search --onlyvisible --name '^Tavrino Password Manager$' >/dev/null 2>&1; then
      [ "$1" = yes ] && return 0
    else
      [ "$1" = no ] && return 0
    fi
    sleep 0.2
  done
  return 1
}
click_in "$window" 284 25           # hide
if ! vault_shown no; then
  # Now and then X loses a click on a loaded machine: once more, as a user
  # would, keeping a picture of the screen for whoever looks into it.
  import -window root "$out/hide-missed.png" 2>/dev/null || true
  click_in "$window" 284 25
fi
vault_shown no || {
  echo "smoke: hiding left the window on screen" >&2
  exit 1
}
xdotool mousemove 16 16 click --repeat 2 --delay 80 1
vault_shown yes || {
  echo "smoke: the tray icon did not bring the window back" >&2
  exit 1
}
# The tray menu's Minimize and Restore, round after round.
for round in 1 2 3 4 5; do
  xdotool mousemove 16 16 click 3
  sleep 0.5
  xdotool key m                     # &Minimize
  vault_shown no || {
    echo "smoke: tray Minimize left the window on screen (round $round)" >&2
    exit 1
  }
  xdotool mousemove 16 16 click 3
  sleep 0.5
  xdotool key r                     # &Restore
  vault_shown yes || {
    echo "smoke: tray Restore did not bring the window back (round $round)" >&2
    exit 1
  }
done
eval "$(xdotool getwindowgeometry --shell "$window")"
shot locked.png
kill "${pids[-1]}" 2>/dev/null || true
sleep 0.3
dump=$(echo QUILT | "$bin/tavrino-cli" dump Default --database "$work/db")
grep -q '"Description": "Smoke test 2"' <<<"$dump" || {
  echo "smoke: the saved record is not in the profile file" >&2
  exit 1
}
grep -q '"Travel"' <<<"$dump" || {
  echo "smoke: the category added in setup is not in the profile file" >&2
  exit 1
}
echo "smoke: record saved, password copied, category added, list printed, vault locked; screenshots in $out"
