#!/bin/sh
# Runs a Windows program under wine, quietly, in the project's own prefix.
# The first run makes the prefix; mono and gecko are not installed into it.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX="${BMP_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/bmpcodec-wine}"
mkdir -p "$(dirname "$WINEPREFIX")"
exec wine "$@"
