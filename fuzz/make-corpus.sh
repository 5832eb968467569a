#!/bin/sh
# Writes the seed corpora of the fuzz targets (checked in; run again only
# when the samples change):
#   corpus/pak   valid archives of versions 0, 1 and 2 from the independent
#                sample writer file/testdata/pak_samples.py (Python's zlib)
set -eu
cd "$(dirname "$0")/.."
rm -rf fuzz/corpus/pak
python3 file/testdata/pak_samples.py --corpus fuzz/corpus/pak
ls -l fuzz/corpus/pak
