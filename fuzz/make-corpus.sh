#!/bin/sh
# Writes the seed corpora of the fuzz targets (checked in; run again only
# when the samples change):
#   corpus/pak   valid archives of versions 0, 1 and 2 from the independent
#                sample writer file/testdata/pak_samples.py (Python's zlib)
#   corpus/format  formats of every kind, each followed by a NUL and bytes
#                for its arguments' values
set -eu
cd "$(dirname "$0")/.."
rm -rf fuzz/corpus/pak
python3 file/testdata/pak_samples.py --corpus fuzz/corpus/pak
ls -l fuzz/corpus/pak
rm -rf fuzz/corpus/format
mkdir -p fuzz/corpus/format
i=0
for f in '%s\%s' '%5%d|%.3s' '%-5%d' '%.19%%+*.6I6^%p' '%.245e%10c' '%#-+ 08.3I64x|%hd|%lc|%S' \
    '%*.*f|%-20.5a|%g|%E' '%3.0c|%#p|%n|%8.0e' "$(printf '\203\164%%s\201%%d')"; do
  i=$((i + 1))
  { printf '%s' "$f"; printf '\0\003\000\000\000abcdefgh\001\002\003\004\005\006\007\010'; } >fuzz/corpus/format/seed$i
done
ls -l fuzz/corpus/format

# corpus/brand: pak brand's inputs, each after a byte that says which
# (brand_input_fuzz.cpp): 0 a PNG picture (the reader's test files), 1 an
# .ico file (ImageMagick's, from one of them), 2 a program image (the pe
# corpus, and a tiny launcher). The inputs of past findings (found-*) stay.
mkdir -p fuzz/corpus/brand
rm -f fuzz/corpus/brand/png-* fuzz/corpus/brand/ico-* fuzz/corpus/brand/pe-* fuzz/corpus/brand/launcher-*
for f in rgba8_interlaced palette_trns grey2 rgb16_filters; do
  { printf '\0'; cat tools/pak/ops/testdata/png/$f.png; } >fuzz/corpus/brand/png-$f
done
ico=$(mktemp)
convert tools/pak/ops/testdata/png/rgba8.png -define icon:auto-resize=16,32 "ico:$ico"
{ printf '\1'; cat "$ico"; } >fuzz/corpus/brand/ico-16-32
rm -f "$ico"
for f in fuzz/corpus/pe/*; do
  { printf '\2'; cat "$f"; } >fuzz/corpus/brand/pe-$(basename "$f")
done
# A launcher as small as one can be: no runtime, the launcher's own
# resources (launcher.rc with the windows-x86 build's icons) and a pointer
# the loader relocates, so that the .reloc section follows .rsrc as in the
# real one.
icons=build/windows-x86/exebase
if command -v i686-w64-mingw32-gcc >/dev/null && [ -f $icons/icon_200.ico ]; then
  tiny=$(mktemp -d)
  cp exebase/launcher.rc $icons/icon_200.ico $icons/icon_201.ico $icons/product_id.h "$tiny"/
  printf 'int value;\nint *pointer = &value;\nvoid start(void) { for (;;) { *pointer += 1; } }\n' >"$tiny/tiny.c"
  (cd "$tiny" && i686-w64-mingw32-windres -c 932 launcher.rc -O coff -o res.o &&
    i686-w64-mingw32-gcc -Os -s -nostdlib -Wl,-e,_start -Wl,--subsystem,windows -Wl,--dynamicbase -Wl,--no-insert-timestamp tiny.c res.o -o tiny.exe)
  { printf '\2'; cat "$tiny/tiny.exe"; } >fuzz/corpus/brand/launcher-tiny
  rm -rf "$tiny"
fi
ls -l fuzz/corpus/brand
