#!/usr/bin/env bash
# Runs the Windows platform test under Wine in a private prefix and an X
# display of its own, so message boxes have somewhere to appear.
set -euo pipefail
bindir=$1   # holds test_windows_platform.exe and update.exe
work=$(mktemp -d)
trap 'kill "${xvfb_pid:-}" 2>/dev/null || true; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

export WINEPREFIX="$bindir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# An X display of our own.
for n in $(seq 91 140); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { display=":$n"; break; }
done
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

if [ ! -d "$WINEPREFIX/drive_c" ]; then
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
# Chinese glyphs for the boxes.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
mkdir -p "$fonts"
[ -e "$fonts/wqy-microhei.ttc" ] || ln -sf /usr/share/fonts/truetype/wqy/wqy-microhei.ttc "$fonts/"

# The test's own image name holds a quote, as a Windows file name may.
cp "$bindir/test_windows_platform.exe" "$work/kovira's platform test.exe"
cp "$bindir/update.exe" "$work/"
cd "$work"
wine "kovira's platform test.exe"
