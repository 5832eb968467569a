#!/bin/sh
# The program's main job on the bundled sample game. Until the sample game
# is in the repository this builds the three presets: the native libraries,
# the Windows x86_64 build and the shipped Windows i686 build.
set -eu
cd "$(dirname "$0")/.."
tools/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
for preset in native windows-x64 windows-x86; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
done
