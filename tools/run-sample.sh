#!/bin/sh
# The main job: builds the launcher and the sample game (windows-x64 preset)
# and starts the game through the launcher under Wine, in a Wine prefix of
# its own (build/sample-wine).
#
#   tools/run-sample.sh               with $DISPLAY: the game's window opens
#                                     there; close it to end the game.
#                                     Without one: headless, see below.
#   tools/run-sample.sh --headless    always headless
#
# Headless, the game runs on a private Xvfb display: once its window is up,
# a screenshot of it is saved (build/windows-x64/sample/screenshot.png, or
# the path in OC_SAMPLE_SCREENSHOT), the window is closed as a user would
# close it, and the script ends by itself.
#
# The sample game is laid out as a player gets it: launcher.exe, system.dll
# and sample.pak in C:\OCSample of the prefix, game.ini in its Windows
# directory. Exits non-zero when the game window does not appear or the
# launcher does not end with exit code 0.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

headless=no
if [ "${1:-}" = "--headless" ] || [ -z "${DISPLAY:-}" ]; then headless=yes; fi

tools/install-deps.sh

# Tools of this script that a machine may still lack.
for need in xwd:x11-apps xwininfo:x11-utils Xvfb:xvfb; do
  if ! command -v "${need%%:*}" >/dev/null 2>&1; then
    echo "Installing ${need#*:}"
    sudo=""
    if [ "$(id -u)" != 0 ]; then sudo=sudo; fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need#*:}" >/dev/null
  fi
done

build=build/windows-x64
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64 -j "$jobs" --target sample_game

sample="$root/$build/sample"
screenshot=${OC_SAMPLE_SCREENSHOT:-$sample/screenshot.png}

export WINEPREFIX="$root/build/sample-wine"
export WINEARCH=win64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=d;mshtml=d"
# Code page 932: the game's text is Shift_JIS.
export LC_ALL=ja_JP.UTF-8
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

xvfb_pid=""
launcher_pid=""
cleanup() {
  if [ -n "$launcher_pid" ] && kill -0 "$launcher_pid" 2>/dev/null; then kill "$launcher_pid" 2>/dev/null || true; fi
  "$wineserver" -k </dev/null >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ "$headless" = yes ]; then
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
fi

# The prefix, once. Its first process starts services that inherit the
# standard handles: /dev/null, never a pipe.
if [ ! -f "$WINEPREFIX/.oc-ready" ]; then
  echo "Creating the Wine prefix $WINEPREFIX"
  "$wine" wineboot -i </dev/null >/dev/null 2>&1 || true
  "$wineserver" -w
  touch "$WINEPREFIX/.oc-ready"
fi
# Without a window manager (Xvfb) Wine's windows are unmanaged, or every
# process that had a window waits about two seconds before it exits.
if [ "$headless" = yes ]; then managed=N; else managed=Y; fi
"$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f </dev/null >/dev/null 2>&1
"$wineserver" -w

game="$WINEPREFIX/drive_c/OCSample"
rm -rf "$game"
mkdir -p "$game"
cp "$sample/game/launcher.exe" "$sample/game/system.dll" "$sample/game/sample.pak" "$game/"
cp "$sample/game.ini" "$WINEPREFIX/drive_c/windows/game.ini"

cd "$game"
if [ "$headless" = no ]; then
  echo "Starting the sample game on $DISPLAY; close its window to end it."
  status=0
  "$wine" launcher.exe </dev/null || status=$?
  echo "The launcher ended with exit code $status."
  exit "$status"
fi

"$wine" launcher.exe </dev/null >"$sample/launcher.log" 2>&1 &
launcher_pid=$!

# The game's window: a top-level window of the launcher's process that is
# more than the 1x1 helper windows Wine makes.
window=""
i=0
while [ -z "$window" ]; do
  i=$((i + 1))
  if [ $i -gt 600 ] || ! kill -0 "$launcher_pid" 2>/dev/null; then
    echo "The game window did not appear." >&2
    cat "$sample/launcher.log" >&2
    exit 1
  fi
  sleep 0.1
  window=$(xwininfo -root -children 2>/dev/null |
    awk '/\("launcher\.exe" "launcher\.exe"\)/ && !/ 1x1\+/ { print $1; exit }')
done
sleep 1  # let it paint
title=$(xwininfo -id "$window" | sed -n 's/^xwininfo: Window id: [^ ]* "\(.*\)"$/\1/p')
echo "The game window is up: \"$title\" ($window)."

xwd -silent -id "$window" -out "$sample/screenshot.xwd"
python3 "$root/sample/xwd_to_png.py" "$sample/screenshot.xwd" "$screenshot"
rm -f "$sample/screenshot.xwd"
echo "Screenshot: $screenshot"

# Close the window as a user would: taskkill without /F sends WM_CLOSE to
# the process's windows, the engine's run returns and the launcher ends.
"$wine" taskkill /IM launcher.exe </dev/null >/dev/null 2>&1 || true
i=0
while kill -0 "$launcher_pid" 2>/dev/null; do
  i=$((i + 1))
  if [ $i -gt 300 ]; then echo "The launcher did not end after its window was closed." >&2; exit 1; fi
  sleep 0.1
done
status=0
wait "$launcher_pid" || status=$?
launcher_pid=""
echo "The launcher ended with exit code $status."
exit "$status"
