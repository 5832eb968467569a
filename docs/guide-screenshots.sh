#!/bin/sh
# Takes the screenshots of the guides (docs/guide.*.md) under Wine: what a
# player sees when the product file is missing, when system.dll is missing,
# and when everything is in place; then pakw's windows through
# docs/pakw-screenshots.sh. Writes docs/images/*.png.
#
#   docs/guide-screenshots.sh
#
# Builds the windows-x64 preset's sample game (the same sources as the
# shipped 32-bit program; these machines run only 64-bit Windows programs),
# lays out a game folder for each case in a Wine prefix of its own
# (build/guide-wine), starts the launcher there on a private Xvfb display and
# dumps its window with xwd.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

tools/install-deps.sh

build=build/windows-x64
cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64 -j 2 --target sample_game
sample="$root/$build/sample"
images="$root/docs/images"
mkdir -p "$images"

export LC_ALL=ja_JP.UTF-8
. "$root/docs/screenshot_session.sh"
screenshot_session "$root/build/guide-wine"
cp "$sample/game.ini" "$WINEPREFIX/drive_c/windows/game.ini"

# shot NAME FILES...: a game folder of FILES (from the sample game), the
# launcher started there, its first window that is more than Wine's 1x1
# helpers saved as docs/images/NAME.png, and the launcher ended.
shot() {
  name=$1
  shift
  game="$WINEPREFIX/drive_c/Guide"
  rm -rf "$game"
  mkdir -p "$game"
  for f in "$@"; do cp "$sample/game/$f" "$game/"; done
  (cd "$game" && "$wine" launcher.exe </dev/null >/dev/null 2>&1) &
  launcher=$!
  window=""
  i=0
  while [ -z "$window" ]; do
    i=$((i + 1))
    if [ $i -gt 300 ]; then echo "$name: no window appeared" >&2; exit 1; fi
    sleep 0.1
    window=$(xwininfo -root -children 2>/dev/null |
      awk '/\("launcher\.exe" "launcher\.exe"\)/ && !/ 1x1\+/ { print $1; exit }')
  done
  sleep 1  # let it paint
  xwd -silent -id "$window" -out "$images/$name.xwd"
  python3 "$root/sample/xwd_to_png.py" "$images/$name.xwd" "$images/$name.png"
  rm -f "$images/$name.xwd"
  echo "$images/$name.png"
  "$wine" taskkill /F /IM launcher.exe </dev/null >/dev/null 2>&1 || true
  wait "$launcher" 2>/dev/null || true
}

shot missing-product-file launcher.exe system.dll
shot missing-engine launcher.exe sample.pak
shot running-game launcher.exe system.dll sample.pak

# pakw's windows (section 4), in Japanese and in English.
"$root/docs/pakw-screenshots.sh"
