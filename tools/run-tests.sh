#!/bin/sh
# Builds and runs every test: the native build, the native build under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows x86_64 build
# under Wine (code page 932), the shipped Windows i686 build (built and
# inspected, and its tests run under 32-bit Wine where the machine can run
# 32-bit programs), the release kit packed from the i686 build and checked
# for its files, the fuzz targets for a bounded time, and each benchmark
# once at a tiny size.
#
#   tools/run-tests.sh                  every step
#   tools/run-tests.sh STEP...          only these steps (names as in the summary)
#   FUZZ_SECONDS=10 tools/run-tests.sh
#
# Warnings are errors here. Exits non-zero when anything failed; the summary
# at the end says what passed, what failed and what could not run here.
set -u
cd "$(dirname "$0")/.."

all_steps="native native-asan windows-x64 windows-x86 windows-x86-wine kit fuzz benchmarks-smoke"
for wanted in "$@"; do
  case " $all_steps " in
  *" $wanted "*) ;;
  *)
    echo "usage: $0 [STEP...]   steps: $all_steps" >&2
    exit 2
    ;;
  esac
done
selected=${*:-$all_steps}

tools/install-deps.sh || exit 1

jobs=$(nproc 2>/dev/null || echo 2)
# Seconds per fuzz target: the targets run as many at once as there are
# cores, so eight at 40 s take under three minutes on two cores; a longer
# run by hand: fuzz/run-fuzzers.sh SECONDS.
fuzz_seconds=${FUZZ_SECONDS:-40}
failed=""
summary=""

step() {
  name=$1
  shift
  case " $selected " in *" $name "*) ;; *) return 0 ;; esac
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

# A step that cannot run on this machine: one plain line now, "not run" in
# the summary, and no failure.
not_run() {
  name=$1
  reason=$2
  case " $selected " in *" $name "*) ;; *) return 0 ;; esac
  echo "=== $name"
  echo "Not run: $reason."
  summary="$summary
  $name: not run ($reason)"
}

# The Windows builds pack the sample game's archive with a pak tool that
# runs here: the native build's, when there is one. The Wine tests share one
# prefix and display, so they run one at a time. The two builds register
# the same tests; `ctest -L host` picks those that need no Wine (the
# inspection of the launcher's image), `-LE host` the others.
windows_build() {
  host_pak="$PWD/build/native/tools/pak/pak"
  [ -x "$host_pak" ] || host_pak=""
  cmake --preset "$1" -DOC_WERROR=ON -DOC_HOST_PAK="$host_pak" >/dev/null &&
    cmake --build --preset "$1" -j "$jobs"
}

# Wine 8 now and then ends a program before it runs, with exit code 1 and
# only "err:virtual:virtual_alloc_first_teb wine: failed to map the shared
# user data: c0000018" on stderr. The Wine wrapper (cmake/wine/wine-run.sh.in)
# avoids it where the machine lets it start programs without address-space
# randomization; where it cannot, a test that failed with that line in its
# output, and only such a test, runs once more, and the step passes only if
# it passes then. Every other failure fails the step at once. The tests that
# ran again are named at the end of the step.
wine_start_failure="failed to map the shared user data"
windows_tests() {
  preset=$1
  shift
  log="build/$preset/wine-tests.log"
  { ctest --test-dir "build/$preset" --output-on-failure --no-tests=error "$@"
    echo $? >"$log.status"; } 2>&1 | tee "$log"
  status=$(cat "$log.status")
  [ "$status" = 0 ] && return 0
  server_log="build/$preset/wine/wineserver.log"
  if [ -s "$server_log" ]; then
    echo "The wineserver said ($server_log):"
    cat "$server_log"
  fi
  # The failed tests (ctest's closing list), and the tests whose output
  # holds Wine's line (ctest's log of every test's output).
  failed=$(sed -n '/^The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \([^ ]*\) (.*$/\1/p' "$log" | sort -u)
  unstarted=$(awk -v line="$wine_start_failure" '
    /^[0-9]+\/[0-9]+ Test: / { name = $3 }
    index($0, line) { print name }' "build/$preset/Testing/Temporary/LastTest.log" | sort -u)
  [ -n "$failed" ] && [ -n "$unstarted" ] || return "$status"
  others=$(printf '%s\n' "$failed" | grep -vxF "$unstarted")
  [ -z "$others" ] || return "$status"
  echo "Wine did not start a program of:" $failed "($wine_start_failure); once more:"
  ctest --test-dir "build/$preset" --output-on-failure --rerun-failed "$@" || return 1
  echo "Passed on the second try, after Wine failed to start a program:" $failed
}
windows_all() { windows_build "$1" && windows_tests "$1"; }
windows_host() { windows_build "$1" && windows_tests "$1" -L host; }
windows_wine() { windows_build "$1" && windows_tests "$1" -LE host; }

# The release kit as a game maker receives it: packed by CPack from the
# windows-x86 build and checked for every file the guides rely on; and the
# kit preset's own configuration (no tests) still configures.
kit_check() {
  windows_build windows-x86 &&
    cmake --build build/windows-x86 --target package >/dev/null &&
    python3 cmake/check_kit_contents.py build/windows-x86/kit/ocgame-kit-*-win32.zip &&
    cmake --preset kit -DOC_WERROR=ON -DOC_HOST_PAK="$host_pak" >/dev/null
}

step native native_tests native
step native-asan native_tests native-asan
step windows-x64 windows_all windows-x64
# The program that ships: built and inspected everywhere; its tests run
# under 32-bit Wine where this machine can run 32-bit programs.
step windows-x86 windows_host windows-x86
if reason=$(cmake/wine/probe-32bit.sh wine); then
  step windows-x86-wine windows_wine windows-x86
else
  not_run windows-x86-wine "$reason"
fi
step kit kit_check
# The fuzz preset is the one clang build: all of it (tests too) is built with
# warnings as errors, so that clang's warnings fail here as gcc's do above;
# then the fuzz targets run.
fuzz_all() {
  cmake --preset fuzz -DOC_WERROR=ON >/dev/null && cmake --build --preset fuzz -j "$jobs" &&
    fuzz/run-fuzzers.sh "$fuzz_seconds"
}
if [ -x fuzz/run-fuzzers.sh ]; then
  step fuzz fuzz_all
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
case "$summary" in
*": not run ("*) echo "All that ran passed; some steps could not run here (see above)." ;;
*) echo "All passed." ;;
esac
