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

# Debian's wine keeps its server's socket in a directory made afresh under
# TMPDIR and names it in the prefix's "wineserver" file. Programs that start
# at once on a new prefix each make one, and all but the one named last fail.
# So one run alone makes the prefix, under a lock, while the others wait.
ready="$WINEPREFIX/bmpcodec-prefix-ready"
if [ ! -e "$ready" ]; then
  (
    flock 9
    if [ ! -e "$ready" ]; then
      "$loader" wineboot.exe -i >/dev/null 2>&1 || {
        echo "wine-run.sh: cannot make the wine prefix $WINEPREFIX" >&2
        exit 1
      }
      touch "$ready"
    fi
  ) 9>"$WINEPREFIX.lock" || exit 1
fi
exec "$loader" "$@"
