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
