#!/bin/sh
# Builds the libFuzzer targets with the fuzz preset (clang, ASan, UBSan) and
# runs each for a bounded time on a scratch copy of its seed corpus.
#
#   fuzz/run-fuzzers.sh [SECONDS]     seconds per target, default 60
#
# OC_FUZZ_BUILD_DIR names the build directory (default build/fuzz). Exits
# non-zero when a target reports a finding; the input that caused it is kept
# in the build directory as <target>-crash-..., <target>-leak-... and so on.
#
# The fuzz build refuses single allocations of file data above 64 MiB (see
# cmake/compiler-options.cmake), so hostile sizes cost little; the pak tool's
# reader may still ask for more than libFuzzer's default 2048 MB malloc
# limit for a large legal entry, so the limits are raised. The per-input
# timeout ends a loop without end.
set -eu
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${OC_FUZZ_BUILD_DIR:-build/fuzz}
jobs=$(nproc 2>/dev/null || echo 2)

# target:corpus
targets="pak_lookup_fuzz:fuzz/corpus/pak ocdata_fuzz:fuzz/corpus/pak pak_reader_fuzz:fuzz/corpus/pak profile_fuzz:fuzz/corpus/profile format_fuzz:fuzz/corpus/format pe_version_fuzz:fuzz/corpus/pe scene_fuzz:fuzz/corpus/scene brand_input_fuzz:fuzz/corpus/brand"

names=""
for t in $targets; do names="$names ${t%%:*}"; done

cmake --preset fuzz -B "$build" >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j "$jobs" --target $names

# Absolute, since a target may change its working directory (ocdata_fuzz
# works in a folder of its own, as a game does).
build=$(cd "$build" && pwd)

status=0
for t in $targets; do
  target=${t%%:*}
  seeds=${t#*:}
  scratch=$(mktemp -d)
  cp "$seeds"/* "$scratch"/
  echo "=== $target: $seconds s"
  if ! "$build/fuzz/$target" "$scratch" \
      -max_total_time="$seconds" -timeout=60 \
      -malloc_limit_mb=2600 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$build/$target-"; then
    echo "$target: FINDING (see $build/$target-*)"
    status=1
  fi
  rm -rf "$scratch"
done
exit $status
