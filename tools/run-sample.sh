#!/bin/sh
# The main job: builds the launcher and the sample game and starts the game
# through the launcher under Wine, in a Wine prefix of its own
# (build/sample-wine).
#
#   tools/run-sample.sh               with $DISPLAY: the game's window opens
#                                     there; close it to end the game.
#                                     Without one: headless, see below.
#   tools/run-sample.sh --headless    always headless
#
# It runs the program that ships, the 32-bit windows-x86 build, where this
# machine can run 32-bit programs, and otherwise the x86_64 build of the
# same sources (windows-x64); it says which. The build's output goes to
# build/run-sample-build.log; the terminal gets a short summary.
#
# Headless, the game runs on a private Xvfb display. The game window is the
# launcher's window whose caption is the title in game.ini. Once it is up, a
# screenshot of it is saved (build/<preset>/sample/screenshot.png, or the
# path in OC_SAMPLE_SCREENSHOT), the window is closed as a user would close
# it, and the script ends with the launcher's exit code. Any other outcome (a
# message box instead, no window at all, the launcher ending first) prints
# what was on the screen, captions and texts, and ends with 1.
#
# The sample game is laid out as a player gets it: launcher.exe, system.dll
# and sample.pak in C:\OCSample of the prefix, game.ini in its Windows
# directory.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

usage() { echo "usage: $0 [--headless]" >&2; }
headless=no
for argument in "$@"; do
  case "$argument" in
  --headless) headless=yes ;;
  -h | --help)
    usage
    exit 0
    ;;
  *)
    echo "$0: unknown argument: $argument" >&2
    usage
    exit 2
    ;;
  esac
done
if [ -z "${DISPLAY:-}" ]; then headless=yes; fi

tools/install-deps.sh

# Tools of this script that a machine may still lack.
for need in xwd:x11-apps xwininfo:x11-utils Xvfb:xvfb iconv:libc-bin; do
  if ! command -v "${need%%:*}" >/dev/null 2>&1; then
    echo "Installing ${need#*:}"
    sudo=""
    if [ "$(id -u)" != 0 ]; then sudo=sudo; fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need#*:}" >/dev/null
  fi
done

wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
# wine64 without address-space randomization where the machine allows it:
# now and then the kernel puts the loader's heap where Wine must map a fixed
# page, and the program ends before it runs (as the tests' wine-run.sh says).
norandom=""
if setarch "$(uname -m)" -R true 2>/dev/null; then norandom="setarch $(uname -m) -R"; fi
if reason=$(cmake/wine/probe-32bit.sh wine); then
  preset=windows-x86
  loader=/usr/lib/wine/wine
  echo "Running the program that ships: the 32-bit build (windows-x86)."
else
  preset=windows-x64
  loader=$wine64
  echo "Running the x86_64 build of the same sources (windows-x64), not the 32-bit program that ships: $reason."
fi

build=build/$preset
log=build/run-sample-build.log
mkdir -p build
echo "Building the sample game ($preset); the build's output goes to $log."
started=$(date +%s)
if ! { cmake --preset "$preset" && cmake --build --preset "$preset" -j "$(nproc 2>/dev/null || echo 2)" --target sample_game window_report; } >"$log" 2>&1; then
  echo "The build failed; the end of $log:" >&2
  tail -n 25 "$log" >&2
  exit 1
fi
echo "Built in $(($(date +%s) - started)) s."

sample="$root/$build/sample"
screenshot=${OC_SAMPLE_SCREENSHOT:-$sample/screenshot.png}
# The caption the game window must have: the title in game.ini (code page
# 932), or the launcher's default.
title=$(iconv -f CP932 -t UTF-8 "$sample/game.ini" | tr -d '\r' | sed -n 's/^title=//p' | head -n 1)
title=${title:-テスト}

export WINEPREFIX="$root/build/sample-wine"
export WINEARCH=win64
export WINEDEBUG=-all
# No Mono or Gecko installer; no debugger waiting for a user when a program
# crashes.
export WINEDLLOVERRIDES="mscoree=d;mshtml=d;winedbg.exe=d"
# Code page 932: the game's text is Shift_JIS.
export LC_ALL=ja_JP.UTF-8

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

# The prefix, once; made by wine64, it runs 32-bit programs too where 32-bit
# Wine is installed (one made before that lacks syswow64 and is made again).
# Its first process starts services that inherit the standard handles:
# /dev/null, never a pipe.
if [ -f "$WINEPREFIX/.oc-ready" ] && [ "$preset" = windows-x86 ] &&
  [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
  rm -rf "$WINEPREFIX"
fi
if [ ! -f "$WINEPREFIX/.oc-ready" ]; then
  echo "Creating the Wine prefix $WINEPREFIX"
  $norandom "$wine64" wineboot -i </dev/null >/dev/null 2>&1 || true
  "$wineserver" -w
  touch "$WINEPREFIX/.oc-ready"
fi
# Without a window manager (Xvfb) Wine's windows are unmanaged, or every
# process that had a window waits about two seconds before it exits.
if [ "$headless" = yes ]; then managed=N; else managed=Y; fi
$norandom "$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$managed" /f </dev/null >/dev/null 2>&1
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
  $norandom "$loader" launcher.exe </dev/null || status=$?
  echo "The launcher ended with exit code $status."
  exit "$status"
fi

$norandom "$loader" launcher.exe </dev/null >"$sample/launcher.log" 2>&1 &
launcher_pid=$!

# The launcher's top-level windows as "ID NAME" lines, leaving out the 1x1
# helper windows Wine makes. X gives the names as UTF-8.
launcher_windows() {
  xwininfo -root -children 2>/dev/null |
    grep '("launcher\.exe" "launcher\.exe")' | grep -v ' 1x1+' |
    sed -n 's/^ *\(0x[0-9a-f]*\) "\(.*\)": (.*/\1 \2/p'
}

# Ends the run when the game window did not come: what was on the screen,
# captions and texts, read by window_report inside the session.
report_failure() {
  echo "The game window (caption \"$title\") did not appear: $1." >&2
  echo "On the screen:" >&2
  shown=$($norandom "$loader" "$root/$build/sample/window_report.exe" </dev/null 2>/dev/null || true)
  if [ -n "$shown" ]; then printf '%s\n' "$shown" | sed 's/^/  /' >&2; else echo "  no window" >&2; fi
  if [ -s "$sample/launcher.log" ]; then
    echo "The launcher's output:" >&2
    sed 's/^/  /' "$sample/launcher.log" >&2
  fi
  exit 1
}

# Every 0.1 s: the game window ends the wait; another window that stays for
# 2 s (a message box) or the launcher's end is a failure; so is a minute
# without either.
window=""
other=0
i=0
while [ -z "$window" ]; do
  i=$((i + 1))
  if ! kill -0 "$launcher_pid" 2>/dev/null; then
    status=0
    wait "$launcher_pid" || status=$?
    launcher_pid=""
    report_failure "the launcher ended first, with exit code $status"
  fi
  windows=$(launcher_windows)
  window=$(printf '%s\n' "$windows" | awk -v title="$title" '{ id = $1; sub(/^[^ ]* /, ""); if ($0 == title) { print id; exit } }')
  if [ -z "$window" ] && [ -n "$windows" ]; then other=$((other + 1)); else other=0; fi
  if [ $other -ge 20 ]; then report_failure "another window came instead"; fi
  if [ $i -ge 600 ]; then report_failure "nothing came within a minute"; fi
  [ -n "$window" ] || sleep 0.1
done
sleep 1  # let it paint
echo "The game window is up: \"$title\" ($window)."

xwd -silent -id "$window" -out "$sample/screenshot.xwd"
python3 "$root/sample/xwd_to_png.py" "$sample/screenshot.xwd" "$screenshot"
rm -f "$sample/screenshot.xwd"
echo "Screenshot: $screenshot"

# Close the window as a user would: taskkill without /F sends WM_CLOSE to
# the process's windows, the engine's run returns and the launcher ends.
$norandom "$wine64" taskkill /IM launcher.exe </dev/null >/dev/null 2>&1 || true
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
