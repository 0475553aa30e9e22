# Sourced: the environment every Wine run of this project uses.
# NEMBRA_BUILD is the build tree; the prefix and its home live inside it.
: "${NEMBRA_BUILD:?}"
# Wine's loader, started as scripts/wine-loader says.
export WINE64="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-loader"
export WINESERVER=/usr/lib/wine/wineserver
export WINEPREFIX=$NEMBRA_BUILD/wine/prefix
export HOME=$NEMBRA_BUILD/wine/home
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv=d"
export WINEARCH=win64
# NEMBRA_WINE_PREFIX=NAME: the prefix of its own under BUILD/wine/NAME, with
# its home, and its shell data (the trash) outside that home; winemenubuilder
# stays off, so no program writes menu entries or desktop files there.
if [ -n "${NEMBRA_WINE_PREFIX:-}" ]; then
  export WINEPREFIX=$NEMBRA_BUILD/wine/$NEMBRA_WINE_PREFIX/prefix
  export HOME=$NEMBRA_BUILD/wine/$NEMBRA_WINE_PREFIX/home
  export XDG_DATA_HOME=$NEMBRA_BUILD/wine/$NEMBRA_WINE_PREFIX/data
  export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
fi
# Texts, code page (1252) and screenshots never follow the host's locale,
# fonts or time zone: the locale is C (Wine's en-US), the fonts are the
# prefix's own (no fontconfig folder: the host's fonts stay out, also of a
# prefix being made) and the clock runs in UTC, or in NEMBRA_TZ where a run
# chooses a zone.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
export FONTCONFIG_FILE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine-fonts.conf"
export TZ=${NEMBRA_TZ:-UTC}
# Files the programs write are readable by other users (the test peers'
# servers), whatever the umask of the shell that started the run.
umask 022
# A prefix with a display of its own (the shell tests') uses that one. The
# others use the build's display, unless one is set; the test run's
# programs (NEMBRA_OWN_DISPLAY) use it even then, never the caller's.
if [ -n "${NEMBRA_WINE_PREFIX:-}" ] && [ -f "$NEMBRA_BUILD/wine/$NEMBRA_WINE_PREFIX/display" ]; then
  export DISPLAY=$(cat "$NEMBRA_BUILD/wine/$NEMBRA_WINE_PREFIX/display")
elif { [ -z "${DISPLAY:-}" ] || [ -n "${NEMBRA_OWN_DISPLAY:-}" ]; } && [ -f "$NEMBRA_BUILD/wine/display" ]; then
  export DISPLAY=$(cat "$NEMBRA_BUILD/wine/display")
fi
