#!/usr/bin/env python3
"""Writes docs/performance.md and the lookup plot from the benchmarks' JSON.

    make_report.py RESULTS_DIR REPORT.md PLOT.png

RESULTS_DIR holds one Google Benchmark JSON file per benchmark program (as
run-benchmarks.sh leaves them). Every figure is the median over the
repetitions of a run; a ratio is the median of the per-repetition ratios of
the code to its lower bound, measured side by side in the same program on
the same data. The hand-written part of the report (what was changed and
what it bought) comes from performance_notes.md beside this script.
"""

import json
import os
import platform
import re
import subprocess
import sys
import tempfile

# name -> (what it is, goal for the median ratio or None, lower bound)
ROWS = [
    ("lookup/v0", "Lookup, version 0 (8 x 10,000 entries, last entry)", 1.3,
     "read index bytes + memcmp scan"),
    ("lookup/v1", "Lookup, version 1", 1.3, "read + uncompress + memcmp scan"),
    ("lookup/v2", "Lookup, version 2", 1.3, "read + uncompress + memcmp scan"),
    ("compressed_entry/memory", "Compressed entry, 64 MiB, from memory", 1.05, "uncompress in memory"),
    ("compressed_entry/disk", "Compressed entry, 64 MiB, from disk", 1.10, "uncompress in memory"),
    ("compressed_entry/open", "Compressed entry found and inflated by the lookup (information)", None,
     "uncompress in memory"),
    ("stored_entry", "Stored entry, 64 MiB, 64 KiB reads", 1.10, "fread, 64 KiB requests"),
    ("ocdata/stored", "SDK: stored entry, 64 MiB, ocd_open + ocd_read in 64 KiB pieces", 1.05,
     "fopen + fseek + fread, 64 KiB pieces"),
    ("ocdata/compressed", "SDK: compressed entry, 64 MiB, one ocd_read (file read included)", 1.10,
     "uncompress in memory (no file read)"),
    ("ocdata/small_stored", "SDK: stored entry, 64 MiB, ocd_read in 16 B-4 KiB pieces", 1.2,
     "fread, same pieces, default buffer"),
    ("ocdata/small_compressed", "SDK: compressed entry, 64 MiB, ocd_read in 16 B-4 KiB pieces (information)",
     None, "uncompress in memory (no file read)"),
    ("ocdata/open/v0", "SDK: ocd_open + ocd_close, last of 20,000 entries, version 0", 1.0,
     "OCFile::open(name, 0), the launcher's"),
    ("ocdata/open/v1", "SDK: the same, version 1", 1.0, "OCFile::open(name, 0), the launcher's"),
    ("ocdata/open/v2", "SDK: the same, version 2", 1.0, "OCFile::open(name, 0), the launcher's"),
    # The SDK at game scale (the goals of the engine SDK's mounted view,
    # seek points and handles).
    ("ocdata/small_files", "SDK: 10,000 small entries, ocd_open + ocd_read + ocd_close each", 1.5,
     "the same files loose: fopen + fread + fclose"),
    ("ocdata/small_files_compressed", "SDK: the same, entries stored compressed (information)", None,
     "the same files loose: fopen + fread + fclose"),
    ("ocdata/small_files_physfs", "SDK: 10,000 small entries, beside PhysicsFS", 1.0,
     "PhysicsFS, the same files in a zip (stored)"),
    ("ocdata/small_files_compressed_physfs", "SDK: the same, compressed, beside PhysicsFS", 1.0,
     "PhysicsFS, the same files in a zip (deflated)"),
    ("ocdata/random_4k", "SDK: 1,000 random 4 KiB reads of a 64 MiB compressed entry (goal 0.01 per read)", 10.0,
     "one sequential read of the entry through the SDK"),
    ("ocdata/random_4k_physfs", "SDK: 20 random 4 KiB reads of it, beside PhysicsFS", 1.0,
     "PhysicsFS, the same reads from a zip (deflated)"),
    ("ocdata/open_at_50000", "SDK: 1,000 opens at 50,000 entries", 1.2, "the same at 1,000 entries"),
    ("ocdata/open_at_50000_physfs", "SDK: 1,000 opens at 50,000 entries, beside PhysicsFS (information)", None,
     "PhysicsFS, the same names in a zip"),
    ("profile", "Profile text, key in the last section of 1 MiB", 3.0, "one memchr pass for line ends"),
    ("startup", "Start-up under Wine, launcher to engine entry", 1.2, "empty GUI program"),
    ("startup_vs_user32", "Start-up under Wine, the same (information)", None,
     "empty GUI program that loads user32"),
]


def startup_measured(results):
    """Which build the start-up benchmark ran under which Wine, as
    run-benchmarks.sh told it (bench_startup --measured), or None."""
    path = os.path.join(results, "bench_startup.json")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return json.load(f).get("context", {}).get("startup_measured")


def load(results):
    medians = {}
    memory = {}
    context = None
    for name in sorted(os.listdir(results)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(results, name)) as f:
            data = json.load(f)
        if "benchmarks" not in data:
            continue  # pak.json: the pak benchmark's own (pak_section)
        context = context or data.get("context")
        for b in data["benchmarks"]:
            base = re.sub(r"/(min_time|iterations|repeats|manual_time).*$", "", b["run_name"])
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
                medians[base] = b
            elif b.get("run_type") == "iteration" and base.startswith("lookup_memory/"):
                memory[base] = b
            elif b.get("run_type") == "iteration" and base not in medians and b.get("repetitions", 1) == 1:
                medians.setdefault(base, b)
    return medians, memory, context


def seconds(b):
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
    return b["real_time"] * scale


def human(s):
    if s >= 1:
        return "%.3f s" % s
    if s >= 1e-3:
        return "%.3f ms" % (s * 1e3)
    return "%.1f µs" % (s * 1e6)


def machine():
    model = ""
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    cpus = os.cpu_count() or 0
    memory = ""
    try:
        with open("/proc/meminfo") as f:
            kib = int(f.readline().split()[1])
            memory = ", %.0f GiB memory" % (kib / 1024 / 1024)
    except (OSError, ValueError, IndexError):
        pass
    return "%s, %d logical CPUs%s, %s %s" % (model or platform.processor(), cpus, memory,
                                             platform.system(), platform.release())


def plot(medians, path):
    sizes = sorted({int(k.split("/")[2]) for k in medians if k.startswith("lookup_scaling/")})
    if not sizes:
        return False
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "lookup.dat")
        with open(data, "w") as f:
            for n in sizes:
                row = [str(n)]
                for v in (0, 1, 2):
                    b = medians.get("lookup_scaling/v%d/%d" % (v, n))
                    row += ["%.6f" % (seconds(b) * 1e3), "%.6f" % (b["bound"] * 1e3)] if b else ["NaN", "NaN"]
                f.write(" ".join(row) + "\n")
        script = """
set terminal pngcairo size 900,600 font ',11'
set output '%s'
set title 'Archive lookup: 8 archives, wanted entry the last of the last'
set xlabel 'entries per archive'
set ylabel 'time per lookup (ms, processor time)'
set logscale xy
set xrange [700:140000]
set grid
set key top left
plot '%s' using 1:2 with linespoints lw 2 lc rgb '#1f77b4' title 'version 0', \\
     '' using 1:3 with lines dt 2 lw 2 lc rgb '#1f77b4' title 'lower bound, version 0', \\
     '' using 1:4 with linespoints lw 2 lc rgb '#2ca02c' title 'version 1', \\
     '' using 1:5 with lines dt 2 lw 2 lc rgb '#2ca02c' title 'lower bound, version 1', \\
     '' using 1:6 with linespoints lw 2 lc rgb '#d62728' title 'version 2', \\
     '' using 1:7 with lines dt 2 lw 2 lc rgb '#d62728' title 'lower bound, version 2'
""" % (path, data)
        subprocess.run(["gnuplot"], input=script, text=True, check=True)
    return True


MiB = 1 << 20

# The pak benchmark's goals: (what, pak's run, the peer's run, goal ratio).
PAK_TIME_GOALS = [
    ("create, large file, against pigz -6 (threaded)", "large", "pak create", "pigz -6", 0.5),
    ("create, mixed tree, against zip -r -6", "mixed", "pak create", "zip -r -6", 0.3),
    ("create, small files, against zip -r -6", "small", "pak create", "zip -r -6", 0.3),
    ("create, small files, against 7z a -tzip -mx=5 -mmt (threaded)", "small", "pak create",
     "7z a -tzip -mx=5 -mmt", 1.0),
    ("create, mixed tree, against 7z a -tzip -mx=5 -mmt (threaded)", "mixed", "pak create",
     "7z a -tzip -mx=5 -mmt", 1.0),
    ("rebuild after one small change, large file, against a full create", "large",
     "pak create, one file changed", "pak create", 0.15),
    ("rebuild after one small change, mixed tree, against a full create", "mixed",
     "pak create, one file changed", "pak create", 0.15),
    ("rebuild after one small change, small files, against a full create", "small",
     "pak create, one file changed", "pak create", 0.15),
    ("rebuild --trust-times, mixed tree, against a full create", "mixed",
     "pak create --trust-times, one file changed", "pak create", 0.05),
    ("rebuild --trust-times, small files, against a full create", "small",
     "pak create --trust-times, one file changed", "pak create", 0.05),
    ("rebuild after one small change, mixed tree, against zip -u", "mixed",
     "pak create, one file changed", "zip -u, one file changed", 1.0),
    ("rebuild after one small change, small files, against zip -u", "small",
     "pak create, one file changed", "zip -u, one file changed", 1.0),
    ("extract, small files, against tar xzf", "small", "pak extract", "tar xzf", 1.0),
    ("extract, large file, against unzip", "large", "pak extract", "unzip", 0.8),
    ("extract, mixed tree, against unzip", "mixed", "pak extract", "unzip", 0.8),
    ("extract, small files, against unzip", "small", "pak extract", "unzip", 0.8),
    ("verify, large file, against unzip -t", "large", "pak verify", "unzip -t", 0.8),
    ("verify, mixed tree, against unzip -t", "mixed", "pak verify", "unzip -t", 0.8),
    ("verify, small files, against unzip -t", "small", "pak verify", "unzip -t", 0.8),
    ("--compress auto on random data, against --compress never", "random", "pak create",
     "pak create --compress never", 1.2),
]
PAK_SETS = [
    ("large", "One compressible file of 1 GiB"),
    ("mixed", "3,000 files of 1 KiB to 1 MiB, a third incompressible"),
    ("small", "50,000 text files of 100 bytes to 8 KiB"),
    ("random", "8 files of 64 MiB of random bytes"),
]


def ratio_text(ratio, goal):
    """The ratio with two decimals, or with as many more (up to four) as it
    takes not to read as the goal itself when it lies on the other side."""
    for decimals in (2, 3, 4):
        text = "%.*f" % (decimals, ratio)
        if goal is None or float(text) != goal or (ratio <= goal) == (float(text) <= goal):
            break
    return text + "×"


def verdict(ratio, goal):
    return "met" if ratio <= goal else "**not met**"


def pak_section(results):
    """The pak benchmark's tables, from RESULTS/pak.json."""
    path = os.path.join(results, "pak.json")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        r = json.load(f)
    lines = ["", "## The pak tool against zip, 7-Zip, gzip, pigz and tar", "",
             "`bench/pak_bench.py`: generated game data, every command run once as its own process, "
             "one after the other, on data and output in the page cache. Wall time; peak resident "
             "memory of the process and its children (GNU time); size of what it made. pak runs with "
             "its defaults (level 6, one thread per core). Date %s; %d logical CPUs; load average "
             "%.2f before the run, %.2f after (the machine is shared: other builds ran beside it)%s."
             % (r.get("date", ""), r.get("cores", 0), r.get("load_before", 0), r.get("load_after", 0),
                "; the benchmark ran in a scheduling group of its own (%s), so that the other sessions' "
                "work left the cores to the tools measured" % r["autogroup"] if r.get("autogroup") else "")]
    for key, what in PAK_SETS:
        s = r.get(key)
        if not s:
            continue
        lines += ["", "### %s (%d files, %.1f MiB)" % (what, s["files"], s["input_bytes"] / MiB), "",
                  "| Command | Wall time | Peak memory | Size |", "|---|---|---|---|"]
        for name, run in s.items():
            if not isinstance(run, dict):
                continue
            size = "%.1f MiB (%.3f of the input)" % (run["bytes"] / MiB, run["bytes"] / s["input_bytes"]) \
                if "bytes" in run else ""
            lines.append("| `%s` | %.2f s | %.1f MiB | %s |" % (run["command"], run["seconds"],
                                                              run["peak_kib"] / 1024.0, size))
    lines += ["", "### Goals", "", "| Goal | pak | peer | Ratio | Goal | |", "|---|---|---|---|---|---|"]
    for what, key, mine, theirs, goal in PAK_TIME_GOALS:
        s = r.get(key, {})
        if mine not in s or theirs not in s:
            continue
        ratio = s[mine]["seconds"] / s[theirs]["seconds"]
        lines.append("| %s | %.2f s | %.2f s | %.2f× | ≤ %.2f× | %s |" % (
            what, s[mine]["seconds"], s[theirs]["seconds"], ratio, goal, verdict(ratio, goal)))
    large = r.get("large", {})
    if "pak create" in large and "gzip -6" in large:
        ratio = large["pak create"]["bytes"] / large["gzip -6"]["bytes"]
        lines.append("| size, large file, against gzip -6 | %.1f MiB | %.1f MiB | %.4f× | ≤ 1.00× | %s |" % (
            large["pak create"]["bytes"] / MiB, large["gzip -6"]["bytes"] / MiB, ratio, verdict(ratio, 1.0)))
    worst = None
    for key, _ in PAK_SETS:
        s = r.get(key, {})
        for name, run in s.items():
            if isinstance(run, dict) and name.startswith("pak "):
                beyond = run["peak_kib"] * 1024 - s.get("index_bytes", 0)
                if worst is None or beyond > worst[0]:
                    worst = (beyond, key, name)
    if worst:
        beyond, key, name = worst
        lines.append("| peak memory beyond the index, every pak command | %.1f MiB (`%s`, %s) | | | "
                     "≤ 64 MiB | %s |" % (beyond / MiB, name, key, "met" if beyond <= 64 * MiB else "**not met**"))
    notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pak_performance_notes.md")
    if os.path.exists(notes):
        with open(notes) as f:
            lines += ["", f.read().rstrip()]
    return lines


def main():
    results, report, plot_path = sys.argv[1:4]
    medians, memory, context = load(results)
    date = (context or {}).get("date", "")
    lines = ["# Performance", "",
             "Written by `bench/run-benchmarks.sh` (see the README's Benchmarks section); "
             "do not edit by hand: the notes at the end come from `bench/performance_notes.md`.", "",
             "- Machine: %s" % machine(),
             "- Date: %s" % date,
             "- Every benchmark program times the code beside its lower bound, alternately in the "
             "same program on the same data; a ratio is the median over the repetitions of "
             "(code time / lower bound time). In-process benchmarks are timed by the processor "
             "time of the process (the machine is shared: the wall clock would also count the "
             "waits for a processor); start-up by the wall clock of whole processes.", "",
             "| Benchmark | Lower bound | Lower bound (median) | Measured (median) | Ratio (median) | Goal | |",
             "|---|---|---|---|---|---|---|"]
    measured = startup_measured(results)
    for key, what, goal, bound_what in ROWS:
        if key.startswith("startup") and measured:
            what += "; %s" % measured
        b = medians.get(key)
        if b is None:
            lines.append("| %s | %s | – | – | not run | %s | |" % (what, bound_what,
                                                                  "≤ %.2f×" % goal if goal else "–"))
            continue
        ratio = b["ratio"]
        verdict = "" if goal is None else ("met" if ratio <= goal else "**above**")
        lines.append("| %s | %s | %s | %s | %s | %s | %s |" % (
            what, bound_what, human(b["bound"]), human(seconds(b)), ratio_text(ratio, goal),
            "≤ %.2f×" % goal if goal else "–", verdict))
    lines += ["", "## Memory of a lookup", "",
              "One lookup of the benchmark above with its memory counted: every operator new of the "
              "program and every block of platform pages (platform::allocatePages) held at once, "
              "above what was held before. The C library's stream buffers and zlib's state "
              "(malloc) are not counted.", "",
              "| Version | Peak held | Of it in page blocks | Largest index (indexSize) | Peak − indexSize |",
              "|---|---|---|---|---|"]
    for v in (0, 1, 2):
        m = memory.get("lookup_memory/v%d" % v)
        if m is None:
            continue
        index = int(m["index_bytes"])
        lines.append("| %d | %d bytes | %d bytes | %s | %d bytes |" % (
            v, int(m["peak_bytes"]), int(m["page_bytes"]),
            "%d bytes" % index if v else "– (read in chunks, never held whole)",
            int(m["over_index"])))
    png = os.path.basename(plot_path)
    if plot(medians, plot_path):
        lines += ["", "## Lookup time against the number of entries", "",
                  "8 archives of N entries each, the wanted entry the last of the last archive; "
                  "the lower bound of each version dashed.", "", "![lookup time](%s)" % png, "",
                  "| Entries per archive | v0 | bound v0 | v1 | bound v1 | v2 | bound v2 |",
                  "|---|---|---|---|---|---|---|"]
        sizes = sorted({int(k.split("/")[2]) for k in medians if k.startswith("lookup_scaling/")})
        for n in sizes:
            cells = []
            for v in (0, 1, 2):
                b = medians.get("lookup_scaling/v%d/%d" % (v, n))
                cells += [human(seconds(b)), human(b["bound"])] if b else ["–", "–"]
            lines.append("| %d | %s |" % (n, " | ".join(cells)))
    lines += pak_section(results)
    notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "performance_notes.md")
    if os.path.exists(notes):
        with open(notes) as f:
            lines += ["", f.read().rstrip()]
    with open(report, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
