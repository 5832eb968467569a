#!/bin/sh
# Starts or stops the Wine session that the Windows test programs of one build
# directory run in: a private prefix, an Xvfb display for message boxes and
# windows, and one persistent wineserver (with it a Wine process starts in a
# fraction of a second instead of several seconds).
#
#   wine-session.sh start STATE_DIR [LOADER]
#   wine-session.sh stop  STATE_DIR [LOADER]
#
# STATE_DIR holds the prefix (STATE_DIR/prefix) and the display number
# (STATE_DIR/display). LOADER is the one the build's programs run with:
# /usr/lib/wine/wine64 (the default) or, for i686 programs,
# /usr/lib/wine/wine. The prefix is a 64-bit one either way (made by
# wine64, it runs both kinds once wine32 is installed). Both subcommands are
# safe to repeat.
set -eu

action=${1:?start or stop}
state=${2:?state directory}
loader=${3:-/usr/lib/wine/wine64}
mkdir -p "$state"
state=$(cd "$state" && pwd)
here=$(cd "$(dirname "$0")" && pwd)

export WINEPREFIX="$state/prefix"
export WINEARCH=win64
export WINEDEBUG=-all
export LC_ALL=ja_JP.UTF-8
# No Mono or Gecko installer; no debugger for a program that crashes (it
# would wait for a user, and the test until its timeout): the program ends
# with its exception code instead.
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winedbg.exe=d"
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
# Wine programs start without address-space randomization where the machine
# allows it, as the tests' programs do (see wine-run.sh.in).
norandom=""
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom="setarch $(uname -m) -R"; fi

start_display() {
  if [ -f "$state/display" ] && [ -f "$state/xvfb.pid" ] && kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; then
    return
  fi
  # Xvfb picks a free display number itself and writes it to the file
  # (-displayfd), so that sessions of several builds, or of other users of
  # the machine, never fight over one.
  rm -f "$state/display.fd"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$state/display.fd" </dev/null >/dev/null 2>&1 &
  echo $! >"$state/xvfb.pid"
  i=0
  while [ ! -s "$state/display.fd" ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i + 1)); done
  if [ ! -s "$state/display.fd" ]; then
    echo "wine-session: Xvfb did not start" >&2
    exit 1
  fi
  echo ":$(tr -d '\n' <"$state/display.fd")" >"$state/display"
}

# A prefix made before 32-bit Wine was installed has no 32-bit system
# libraries (syswow64): make it again.
prefix_lacks_32bit() {
  [ "$loader" = /usr/lib/wine/wine ] && [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]
}

case "$action" in
start)
  if [ "$loader" = /usr/lib/wine/wine ] && ! reason=$("$here/probe-32bit.sh" wine); then
    echo "wine-session: the 32-bit tests cannot run here: $reason" >&2
    exit 1
  fi
  if [ -f "$WINEPREFIX/.oc-ready" ] && prefix_lacks_32bit; then
    "$wineserver" -k </dev/null >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
  start_display
  export DISPLAY="$(cat "$state/display")"
  if [ ! -f "$WINEPREFIX/.oc-ready" ]; then
    # The first process of a prefix starts services that inherit its
    # standard handles: give it /dev/null, never a pipe.
    $norandom "$wine" wineboot -i </dev/null >/dev/null 2>&1 || true
    "$wineserver" -w
    # Without a window manager, every process that had a window waits about
    # two seconds before it exits unless the X11 driver is unmanaged.
    $norandom "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
    "$wineserver" -w
    touch "$WINEPREFIX/.oc-ready"
  fi
  # A server that is already running for this prefix is kept. What the
  # server says goes to STATE_DIR/wineserver.log (tools/run-tests.sh shows
  # it when a test fails): a protocol error it reports there ends the
  # program it names with exit code 1, without a word from that program.
  : >"$state/wineserver.log"
  "$wineserver" -p </dev/null >/dev/null 2>>"$state/wineserver.log" || true
  # Warm the prefix, with the build's own loader, so that the first test
  # does not pay for the start-up.
  $norandom "$loader" cmd /c exit </dev/null >/dev/null 2>&1 || true
  ;;
stop)
  if [ -d "$WINEPREFIX" ]; then "$wineserver" -k </dev/null >/dev/null 2>&1 || true; fi
  if [ -f "$state/xvfb.pid" ]; then
    kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
    rm -f "$state/xvfb.pid" "$state/display"
  fi
  ;;
*)
  echo "usage: $0 start|stop STATE_DIR [LOADER]" >&2
  exit 2
  ;;
esac
