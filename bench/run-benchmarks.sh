#!/bin/sh
# Runs the benchmarks and writes the report.
#
#   bench/run-benchmarks.sh           the whole suite: the native benchmarks
#                                     (build/native), the start-up benchmark
#                                     under Wine (the shipped i686 build,
#                                     build/bench-windows-x86, under 32-bit
#                                     Wine where cmake/wine/probe-32bit.sh
#                                     says the machine runs it, else the
#                                     x86_64 build, build/bench-windows-x64,
#                                     under wine64; each with its own Wine
#                                     session; the report says which ran),
#                                     the pak tool
#                                     against zip, gzip, pigz and tar on
#                                     generated game data (bench/pak_bench.py,
#                                     data kept in build/bench-pak); the
#                                     figures go to docs/performance.md with
#                                     the plot docs/lookup_scaling.png beside it
#   bench/run-benchmarks.sh --smoke   builds the native benchmarks and runs
#                                     each once at a tiny size (the start-up
#                                     benchmark with native stand-ins, no
#                                     Wine; the pak benchmark on data a
#                                     thousand times smaller): proves they
#                                     still build and run; timings mean
#                                     nothing then
#   bench/run-benchmarks.sh --startup the start-up benchmark alone, as the
#                                     whole suite runs it; its results go to
#                                     build/bench-results-startup/ and the
#                                     report is left as it is
#
# Exits non-zero when a build or a benchmark fails. Raw results (Google
# Benchmark JSON) are kept in build/bench-results/.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

smoke=0
startup_only=0
if [ "${1:-}" = "--smoke" ]; then smoke=1; fi
if [ "${1:-}" = "--startup" ]; then startup_only=1; fi

jobs=$(nproc 2>/dev/null || echo 2)
benchmarks="bench_lookup bench_compressed_entry bench_stored_entry bench_ocdata bench_profile bench_startup"

cmake --preset native >/dev/null
if [ "$startup_only" = 1 ]; then
  cmake --build --preset native -j "$jobs" --target bench_startup
else
  # shellcheck disable=SC2086
  cmake --build --preset native -j "$jobs" --target $benchmarks pak
fi
bin=build/native/bench

# install_missing COMMAND PACKAGE ...: installs the packages with apt-get
# when COMMAND is not there.
install_missing() {
  command=$1
  shift
  if command -v "$command" >/dev/null 2>&1; then return 0; fi
  sudo=""
  if [ "$(id -u)" != 0 ]; then sudo=sudo; fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}
# The pak benchmark's peers, and GNU time for their peak memory.
install_missing zip zip
install_missing unzip unzip
install_missing pigz pigz
install_missing /usr/bin/time time

if [ "$smoke" = 1 ]; then
  for b in $benchmarks; do
    echo "=== $b --smoke"
    "$bin/$b" --smoke
  done
  echo "=== pak_bench.py --smoke"
  python3 bench/pak_bench.py --smoke --pak build/native/tools/pak/pak --work build/bench-pak \
    --out build/bench-pak/smoke.json
  echo "All benchmarks ran once."
  exit 0
fi

if [ "$startup_only" = 0 ]; then
  # The plot is drawn with gnuplot.
  install_missing gnuplot gnuplot-nox
fi

results=build/bench-results
if [ "$startup_only" = 1 ]; then results=build/bench-results-startup; fi
rm -rf "$results"
mkdir -p "$results"

if [ "$startup_only" = 0 ]; then
for b in bench_lookup bench_compressed_entry bench_stored_entry bench_ocdata bench_profile; do
  echo "=== $b"
  "$bin/$b" --benchmark_out="$results/$b.json" --benchmark_out_format=json
done
fi

# Start-up: the launcher and the pieces of the benchmark that are Windows
# programs, in a build of their own, run in a Wine session of their own (its
# prefix is made once and kept in the build directory). The launcher that
# ships is the i686 one: it is timed under 32-bit Wine where the machine
# runs 32-bit programs; elsewhere the x86_64 build of the same sources under
# wine64 stands in for it.
if reason=$(cmake/wine/probe-32bit.sh wine); then
  preset=windows-x86
  loader=/usr/lib/wine/wine
  measured="the shipped i686 build (windows-x86) under 32-bit Wine (/usr/lib/wine/wine)"
else
  preset=windows-x64
  loader=/usr/lib/wine/wine64
  measured="the x86_64 build (windows-x64) under wine64 (/usr/lib/wine/wine64): $reason"
fi
win=build/bench-$preset
session="$root/$win/wine"
stop_session() { cmake/wine/wine-session.sh stop "$session" "$loader" || true; }
echo "=== bench_startup (Wine): $measured"
cmake --preset "$preset" -B "$win" -DOC_BENCH=ON >/dev/null
cmake --build "$win" -j "$jobs" --target launcher bench_engine bench_engine_marking bench_empty_program \
  bench_empty_program_user32 ocdata_wine_bench
trap stop_session EXIT INT TERM
cmake/wine/wine-session.sh start "$session" "$loader"
"$bin/bench_startup" \
  --wine-run "$root/$win/wine-run.sh" \
  --launcher "$root/$win/exebase/launcher.exe" \
  --engine "$root/$win/bench/bench_engine/system.dll" \
  --marking-engine "$root/$win/bench/bench_engine_marking/system.dll" \
  --empty "$root/$win/bench/bench_empty_program.exe" \
  --empty-user32 "$root/$win/bench/bench_empty_program_user32.exe" \
  --product-id "$(sed -n 's/^PRODUCT_ID:STRING=//p' "$win/CMakeCache.txt")" \
  --measured "$measured" \
  --benchmark_out="$results/bench_startup.json" --benchmark_out_format=json
if [ "$startup_only" = 1 ]; then
  stop_session
  trap - EXIT INT TERM
  echo "Start-up results in $results/bench_startup.json (the report is left as it is)"
  exit 0
fi
# The data SDK's small files against loose files under Wine (its lines are
# quoted in bench/performance_notes.md).
echo "=== ocdata_wine_bench (Wine)"
"$root/$win/wine-run.sh" "$root/$win/bench/ocdata_wine_bench.exe" 7 </dev/null | tee "$results/ocdata_wine_bench.txt"
stop_session
trap - EXIT INT TERM

# pak against its peers, on data generated once into build/bench-pak.
echo "=== pak_bench.py (load before: $(cut -d' ' -f1-3 /proc/loadavg))"
# As root, in a scheduling group of its own at a higher priority: on a
# shared machine the other sessions' builds would otherwise take the cores
# that pak and pigz spread their work over (see pak_bench.py).
priority=""
if [ "$(id -u)" = 0 ]; then priority="--autogroup-nice -10"; fi
# shellcheck disable=SC2086
python3 bench/pak_bench.py --pak build/native/tools/pak/pak --work build/bench-pak --out "$results/pak.json" $priority

mkdir -p docs
python3 bench/make_report.py "$results" docs/performance.md docs/lookup_scaling.png
echo "Wrote docs/performance.md and docs/lookup_scaling.png"
