#!/bin/sh
# Runs a Windows program under wine, quietly, in the project's own prefix.
# BMP_WINE_ARCH=win64 runs 64-bit programs with wine's 64-bit loader in a
# prefix of their own; 32-bit programs (the default) use the usual loader.
# The first run makes the prefix; mono and gecko are not installed into it.
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# wine names Unix files in the locale's character set; without a locale that
# is ASCII, and no file with another character in its name can be made.
if [ -z "${LC_ALL:-}${LC_CTYPE:-}${LANG:-}" ]; then
  export LANG=C.UTF-8
fi
case "${BMP_WINE_ARCH:-win32}" in
  win64)
    loader=$(command -v wine64 || echo /usr/lib/wine/wine64)
    prefix=bmpcodec-wine64
    ;;
  *)
    loader=wine
    prefix=bmpcodec-wine
    ;;
esac
export WINEPREFIX="${BMP_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/$prefix}"
mkdir -p "$(dirname "$WINEPREFIX")"
exec "$loader" "$@"
