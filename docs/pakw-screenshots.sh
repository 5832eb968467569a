#!/bin/sh
# Takes the screenshots of pakw.exe under Wine, in Japanese (ja_JP) and in
# English (en_US): an archive's entries, the progress of a pack, its
# summary, the question before an archive is replaced, the plan of a
# patch for a shipped game folder, the question before an extract replaces
# files, and the check of a game folder with a problem. Writes
# docs/images/pakw-*.png.
#
#   docs/pakw-screenshots.sh
#
# Builds pakw in the windows-x64 preset (the same sources as the 32-bit
# program), lays out a sample folder in a Wine prefix of its own
# (build/pakw-wine), starts pakw there on a private Xvfb display the way
# Explorer does (the archive or folder as its argument) and dumps the
# window wanted with xwd.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

build=build/windows-x64
cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64 -j 4 --target pakw pak
pakw="$root/$build/tools/pakw/pakw.exe"
images="$root/docs/images"
mkdir -p "$images"

. "$root/docs/screenshot_session.sh"
screenshot_session "$root/build/pakw-wine"

# The sample: a game's data with folders, Japanese names, text that
# compresses and bytes that do not.
work="$WINEPREFIX/drive_c/Work"
rm -rf "$work"
data="$work/data"
mkdir -p "$data/script" "$data/image/bg" "$data/image/chara" "$data/bgm" "$data/画像"
printf '[製品情報]\r\nname=OCSAMPLE\r\n' | iconv -f UTF-8 -t CP932 >"$data/script/product.ini"
for n in start op ed; do seq 1 400 | sed "s/^/$n /" >"$data/script/$n.txt"; done
for n in 1 2 3 4 5 6; do seq 1 $((n * 900)) >"$data/image/bg/bg$n.bmp"; done
for n in a b c; do seq 1 700 >"$data/image/chara/$n.bmp"; done
head -c 300000 /dev/urandom >"$data/bgm/title.ogg"
for n in 1 2 3; do seq 1 200 >"$data/画像/立ち絵$n.bmp"; done
"$root/build/native/tools/pak/pak" create "$work/data.pak" -C "$data" . >/dev/null 2>&1 ||
  LC_ALL=ja_JP.UTF-8 "$wine" "$root/$build/tools/pak/pak.exe" create 'C:\Work\data.pak' -C 'C:\Work\data' . </dev/null >/dev/null 2>&1
# A larger folder for the progress dialog (slowed by pakw's test setting).
mkdir -p "$work/movie"
for n in $(seq 1 40); do seq 1 60000 | sed "s/^/$n /" >"$work/movie/scene$n.txt"; done

# A shipped game folder (data.pak of the sample) and new data for it: a
# changed script, a new one, a new picture, and a patched
# image\bg\bg1.bmp.bak, for which image\bg\bg1.bmp is carried.
game="$work/game"
mkdir -p "$game"
cp "$work/data.pak" "$game/data.pak"
fresh="$work/patch"
mkdir -p "$fresh/script" "$fresh/image/bg" "$fresh/画像"
for n in start op ed; do cp "$data/script/$n.txt" "$fresh/script/$n.txt"; done
seq 1 420 | sed 's/^/start /' >"$fresh/script/start.txt"
seq 1 50 | sed 's/^/extra /' >"$fresh/script/extra.txt"
seq 1 250 >"$fresh/画像/立ち絵4.bmp"
cp "$data/image/bg/bg1.bmp" "$fresh/image/bg/bg1.bmp"
seq 1 950 >"$fresh/image/bg/bg1.bmp.bak"

# A game folder with a problem for the check: a patch whose folder
# script\start.txt\ hides the entry script\start.txt.
broken="$work/broken"
mkdir -p "$broken" "$work/hiding/script/start.txt"
cp "$work/data.pak" "$broken/data.pak"
seq 1 20 >"$work/hiding/script/start.txt/note.txt"
"$root/build/native/tools/pak/pak" create "$broken/0patch.pak" -C "$work/hiding" . >/dev/null 2>&1 ||
  LC_ALL=ja_JP.UTF-8 "$wine" "$root/$build/tools/pak/pak.exe" create 'C:\Work\broken\0patch.pak' -C 'C:\Work\hiding' . </dev/null >/dev/null 2>&1

# shot NAME LOCALE TITLE [ENV=VALUE...] -- ARGUMENTS...: pakw started with
# ARGUMENTS under LOCALE; its window captioned TITLE saved as NAME.png.
shot() {
  name=$1 locale=$2 title=$3
  shift 3
  envs=""
  while [ "$1" != "--" ]; do envs="$envs $1"; shift; done
  shift
  (cd "$work" && env LC_ALL="$locale" $envs "$wine" "$pakw" "$@" </dev/null >/dev/null 2>&1) &
  started=$!
  window=""
  i=0
  while [ -z "$window" ]; do
    i=$((i + 1))
    if [ $i -gt 300 ]; then echo "$name: no window \"$title\" appeared" >&2; exit 1; fi
    sleep 0.1
    window=$(xwininfo -root -children 2>/dev/null | grep -F "\"$title\": (\"pakw.exe\"" | awk '{ print $1; exit }')
  done
  sleep "${SETTLE:-1}"
  xwd -silent -id "$window" -out "$images/$name.xwd"
  python3 "$root/sample/xwd_to_png.py" "$images/$name.xwd" "$images/$name.png"
  rm -f "$images/$name.xwd"
  echo "$images/$name.png"
  "$wine" taskkill /F /IM pakw.exe </dev/null >/dev/null 2>&1 || true
  wait "$started" 2>/dev/null || true
  rm -f "$work/movie.pak"
}

shot pakw-archive-ja ja_JP.UTF-8 "data.pak - PAK アーカイブ ツール" -- 'C:\Work\data.pak'
shot pakw-archive-en en_US.UTF-8 "data.pak - PAK Archive Tool" -- 'C:\Work\data.pak'
SETTLE=3 shot pakw-progress-ja ja_JP.UTF-8 "パック中" PAKW_TEST_HOOKS=step-delay-ms=300 -- 'C:\Work\movie'
SETTLE=3 shot pakw-progress-en en_US.UTF-8 "Packing" PAKW_TEST_HOOKS=step-delay-ms=300 -- 'C:\Work\movie'
# The summary of a pack, then (the archive now there) the question.
rm -f "$work/data.pak"
shot pakw-packed-ja ja_JP.UTF-8 "フォルダーのパック" -- 'C:\Work\data'
rm -f "$work/data.pak"
shot pakw-packed-en en_US.UTF-8 "Pack folder" -- 'C:\Work\data'
shot pakw-replace-ja ja_JP.UTF-8 "フォルダーのパック" -- 'C:\Work\data'
shot pakw-replace-en en_US.UTF-8 "Pack folder" -- 'C:\Work\data'
shot pakw-patch-ja ja_JP.UTF-8 "パッチを作る" -- --patch 'C:\Work\game' 'C:\Work\patch'
shot pakw-patch-en en_US.UTF-8 "Make patch" -- --patch 'C:\Work\game' 'C:\Work\patch'
# C:\Work\data is there already: --extract asks before it replaces.
shot pakw-extract-ask-ja ja_JP.UTF-8 "展開" -- --extract 'C:\Work\data.pak'
shot pakw-extract-ask-en en_US.UTF-8 "Extract" -- --extract 'C:\Work\data.pak'
shot pakw-check-ja ja_JP.UTF-8 "ゲームフォルダーの検査" -- --check 'C:\Work\broken'
shot pakw-check-en en_US.UTF-8 "Check game folder" -- --check 'C:\Work\broken'
