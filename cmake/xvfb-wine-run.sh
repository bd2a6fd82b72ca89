#!/bin/sh
# Runs a Windows GUI program under wine on a virtual screen of its own: starts
# Xvfb (1024x768) on a free display, runs the program through wine-run.sh in
# a wine prefix kept for GUI runs, waits for that prefix's wine server to
# finish (so that the next run starts afresh on its own screen), and stops
# the Xvfb it started. The prefix shows its windows on a wine desktop of the
# screen's size, so that wine itself draws captions and frames: there is no
# window manager on the virtual screen to do it. BMP_WINE_ARCH (win32 or
# win64) is passed on, and each kind has its own GUI prefix.
set -eu
here=$(dirname "$0")
case "${BMP_WINE_ARCH:-win32}" in
  win64) gui_prefix=bmpcodec-wine64-gui ;;
  *) gui_prefix=bmpcodec-wine-gui ;;
esac
export BMP_WINEPREFIX="${BMP_GUI_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/$gui_prefix}"

displayfile=$(mktemp)
Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp >"$displayfile" 2>/dev/null &
xvfb=$!
cleanup() {
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  rm -f "$displayfile"
}
trap cleanup EXIT

# Xvfb writes its display number once it accepts connections.
tries=0
while [ ! -s "$displayfile" ]; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.05
done
export DISPLAY=":$(head -n 1 "$displayfile")"

marker="$BMP_WINEPREFIX/bmpcodec-desktop-set"
if [ ! -e "$marker" ]; then
  "$here/wine-run.sh" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null
  "$here/wine-run.sh" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null
  # The desktop takes effect with the next wine server.
  WINEPREFIX="$BMP_WINEPREFIX" wineserver -w || true
  touch "$marker"
fi

status=0
"$here/wine-run.sh" "$@" || status=$?
WINEPREFIX="$BMP_WINEPREFIX" wineserver -w || true
exit "$status"
