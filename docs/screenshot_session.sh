# Sourced by the screenshot scripts (guide-screenshots.sh,
# pakw-screenshots.sh): a Wine prefix of their own on a private Xvfb
# display, and both ended on every way out of the script.
#
#   . "$root/docs/screenshot_session.sh"
#   screenshot_session PREFIX_DIR
#
# Afterwards WINEPREFIX and DISPLAY are exported, $wine and $wineserver
# name the 64-bit loader and server, and the prefix exists (made once,
# under ja_JP so that its folders get their Japanese names; no window
# manager waits, as in the test runs).

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
xvfb_pid=""

screenshot_cleanup() {
  "$wineserver" -k </dev/null >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}

screenshot_session() {
  export WINEPREFIX="$1"
  export WINEARCH=win64
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree=d;mshtml=d"
  trap screenshot_cleanup EXIT
  trap 'exit 130' INT TERM

  # Xvfb picks a free display number itself (-displayfd).
  displayfd=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$displayfd" </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  i=0
  while [ ! -s "$displayfd" ]; do
    i=$((i + 1))
    if [ $i -gt 200 ]; then echo "Xvfb did not start" >&2; exit 1; fi
    sleep 0.05
  done
  export DISPLAY=":$(tr -d '\n' <"$displayfd")"
  rm -f "$displayfd"

  if [ ! -f "$WINEPREFIX/.oc-ready" ]; then
    echo "Creating the Wine prefix $WINEPREFIX"
    LC_ALL=ja_JP.UTF-8 "$wine" wineboot -i </dev/null >/dev/null 2>&1 || true
    "$wineserver" -w
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
    "$wineserver" -w
    touch "$WINEPREFIX/.oc-ready"
  fi
}
