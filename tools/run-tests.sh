#!/bin/sh
# Builds and runs every test: the native build, the native build under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows x86_64 build
# under Wine (code page 932), the shipped Windows i686 build (built and
# inspected; its programs cannot run on these machines), the fuzz targets for
# a bounded time, and each benchmark once at a tiny size.
#
#   tools/run-tests.sh            everything
#   FUZZ_SECONDS=10 tools/run-tests.sh
#
# Warnings are errors here. Exits non-zero when anything failed; the summary
# at the end says what.
set -u
cd "$(dirname "$0")/.."

tools/install-deps.sh || exit 1

jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${FUZZ_SECONDS:-60}
failed=""
summary=""

step() {
  name=$1
  shift
  echo "=== $name"
  start=$(date +%s)
  if "$@"; then result=passed; else result=FAILED; failed="$failed $name"; fi
  summary="$summary
  $name: $result ($(( $(date +%s) - start )) s)"
}

native_tests() {
  cmake --preset "$1" -DOC_WERROR=ON >/dev/null && cmake --build --preset "$1" -j "$jobs" &&
    ctest --preset "$1" -j "$jobs"
}

# The Windows builds pack the sample game's archive with a pak tool that
# runs here: the native build's, when there is one. The Wine tests share one
# prefix and display, so they run one at a time. The x86 build's tests are
# the inspection of the shipped program (its programs cannot run here).
windows_tests() {
  host_pak="$PWD/build/native/tools/pak/pak"
  [ -x "$host_pak" ] || host_pak=""
  cmake --preset "$1" -DOC_WERROR=ON -DOC_HOST_PAK="$host_pak" >/dev/null &&
    cmake --build --preset "$1" -j "$jobs" &&
    ctest --test-dir "build/$1" --output-on-failure --no-tests=error
}

step native native_tests native
step native-asan native_tests native-asan
step windows-x64 windows_tests windows-x64
step windows-x86 windows_tests windows-x86
if [ -x fuzz/run-fuzzers.sh ]; then
  step fuzz fuzz/run-fuzzers.sh "$fuzz_seconds"
fi
if [ -x bench/run-benchmarks.sh ]; then
  step benchmarks-smoke bench/run-benchmarks.sh --smoke
fi

echo
echo "Summary:$summary"
if [ -n "$failed" ]; then
  echo "FAILED:$failed"
  exit 1
fi
echo "All passed."
