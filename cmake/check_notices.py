#!/usr/bin/env python3
"""Holds THIRD-PARTY-NOTICES.txt to what the shipped programs link.

    check_notices.py NOTICES [--merged SCRIPT]... PROGRAM=MAPFILE...

Each MAPFILE is the GNU linker's map of PROGRAM (-Wl,-Map). The libraries a
program contains are read from it: every static archive a member of which
was linked in (libz.a, libwinpthread.a, libstdc++.a, ...), and the
header-only libraries by the code of theirs that the map lists (CLI11's and
nlohmann-json's functions, by their mangled names). Import libraries of
Windows' own DLLs put no code of a third party into a program and are left
out; an archive this script does not know fails the check, so that a new
library cannot slip in without a notice.

A static library that ships (the SDK's libocdata.a) is checked through the
map of a program that links it as an engine does: what that link brings
(the C++ runtime, winpthreads) is what a game linked with the library
contains. The library itself is an archive the project merged from others
with an ar script (`create ARCHIVE`, `addlib LIBRARY` lines): --merged
names that script, and a map that links a member of ARCHIVE counts every
library the script adds, all of which the archive ships.

The notices name, for each library, the programs that contain it ("Library:"
and "Used in:" lines). Exit 0 when the two agree, 1 with every difference
otherwise.
"""

import pathlib
import re
import sys

# Static archives and the notice that covers them.
ARCHIVES = {
    "libz.a": "zlib",
    "libdeflate.a": "libdeflate",  # built from third_party/libdeflate
    "libwinpthread.a": "winpthreads",
    "libpthread.a": "winpthreads",
    "libstdc++.a": "GCC runtime (libstdc++, libgcc)",
    "libsupc++.a": "GCC runtime (libstdc++, libgcc)",
    "libgcc.a": "GCC runtime (libstdc++, libgcc)",
    "libgcc_eh.a": "GCC runtime (libstdc++, libgcc)",
    "libmingw32.a": "mingw-w64 runtime",
    "libmingwex.a": "mingw-w64 runtime",
    "libmsvcrt.a": "mingw-w64 runtime",
    "libmoldname.a": "mingw-w64 runtime",
}
# Import libraries of Windows' DLLs: no third party's code.
SYSTEM = {
    "kernel32", "user32", "gdi32", "advapi32", "shell32", "ole32", "oleaut32", "uuid", "comctl32",
    "comdlg32", "ws2_32", "version", "winmm", "imm32", "winspool", "mpr", "shlwapi", "bcrypt",
    "ucrt", "ucrtbase", "api-ms-win-core-synch-l1-2-0", "ntdll", "psapi", "dbghelp", "userenv", "normaliz",
}
# Header-only libraries, by a mangled-name prefix of their code.
HEADER_ONLY = {
    "CLI11": re.compile(r"_ZN(?:K)?3CLI"),
    "nlohmann-json": re.compile(r"_ZN(?:K)?8nlohmann"),
}


def merged_archives(script_paths):
    """{archive file name: [archives it was merged from]} from ar scripts."""
    merged = {}
    for script in script_paths:
        created, added = None, []
        for line in pathlib.Path(script).read_text(encoding="utf-8").splitlines():
            command, _, argument = line.strip().partition(" ")
            if command.lower() == "create":
                created = pathlib.Path(argument.strip()).name
            elif command.lower() == "addlib":
                added.append(argument.strip())
        if created is None:
            raise SystemExit(f"{script}: no 'create' line: not an ar script")
        merged[created] = added
    return merged


def linked_libraries(map_text, merged):
    found, unknown = set(), set()
    archives = set(re.findall(r"([^\s()]+\.a)\([^)]*\)", map_text))
    for archive in list(archives):
        archives.update(merged.get(pathlib.Path(archive).name, []))
    for archive in archives:
        path = pathlib.Path(archive)
        name = path.name
        if name in merged:
            continue  # counted through what it was merged from
        if name in ARCHIVES:
            found.add(ARCHIVES[name])
        elif name.startswith("lib") and name[3:-2].lower() in SYSTEM:
            continue
        elif name.startswith("liboc_") or (name == "objects.a" and "CMakeFiles/" in archive):
            continue  # the project's own libraries
        else:
            unknown.add(archive)
    for library, pattern in HEADER_ONLY.items():
        if pattern.search(map_text):
            found.add(library)
    return found, unknown


def notices(path):
    listed = {}
    library = None
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        if line.startswith("Library: "):
            library = line[len("Library: "):].strip()
        elif line.startswith("Used in: ") and library:
            listed[library] = {p.strip() for p in line[len("Used in: "):].split(",") if p.strip()}
    return listed


def main(argv):
    scripts, arguments = [], []
    rest = iter(argv[2:])
    for argument in rest:
        if argument == "--merged":
            scripts.append(next(rest, None))
            if scripts[-1] is None:
                print(__doc__, file=sys.stderr)
                return 2
        else:
            arguments.append(argument)
    if len(argv) < 2 or not arguments:
        print(__doc__, file=sys.stderr)
        return 2
    merged = merged_archives(scripts)
    listed = notices(argv[1])
    if not listed:
        print(f"{argv[1]}: no 'Library:' and 'Used in:' lines", file=sys.stderr)
        return 1
    problems = []
    for argument in arguments:
        program, _, map_file = argument.partition("=")
        text = pathlib.Path(map_file).read_text(encoding="utf-8", errors="replace")
        found, unknown = linked_libraries(text, merged)
        for archive in sorted(unknown):
            problems.append(f"{program} links {archive}, a library the notices check does not know: "
                            "add its notice and teach cmake/check_notices.py its name")
        named = {library for library, programs in listed.items() if program in programs}
        for library in sorted(found - named):
            problems.append(f"{program} contains {library}, but the notices do not name {program} for it")
        for library in sorted(named - found):
            problems.append(f"the notices name {library} for {program}, which does not contain it")
    for problem in problems:
        print(f"check_notices: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
