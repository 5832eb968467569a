#!/bin/sh
# Builds the libFuzzer targets with the fuzz preset (clang, ASan, UBSan) and
# runs each for a bounded time on a scratch copy of its seed corpus, as many
# at once as there are cores.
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

# Absolute, so that a target may change its working directory.
build=$(cd "$build" && pwd)

# Each target runs alone on one core, so as many run at once as there are
# cores: the step takes about SECONDS × targets / cores. A target's output
# goes to a log that is printed when it ends (its last lines, or all of it
# after a finding), so that runs never interleave.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

run_target() {
  target=$1
  seeds=$2
  scratch=$(mktemp -d)
  cp "$seeds"/* "$scratch"/
  if "$build/fuzz/$target" "$scratch" \
      -max_total_time="$seconds" -timeout=60 \
      -malloc_limit_mb=2600 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$build/$target-" >"$logs/$target.log" 2>&1; then
    : >"$logs/$target.ok"
  fi
  rm -rf "$scratch"
}

# Prints a finished target's log and says whether it found anything.
report() {
  target=$1
  echo "=== $target: $seconds s"
  if [ -f "$logs/$target.ok" ]; then
    tail -n 12 "$logs/$target.log"
  else
    cat "$logs/$target.log"
    echo "$target: FINDING (see $build/$target-*)"
    status=1
  fi
}

status=0
running=""
count=0
for t in $targets; do
  run_target "${t%%:*}" "${t#*:}" &
  running="$running ${t%%:*}"
  count=$((count + 1))
  if [ "$count" -ge "$jobs" ]; then
    wait
    for r in $running; do report "$r"; done
    running=""
    count=0
  fi
done
wait
for r in $running; do report "$r"; done
exit $status
