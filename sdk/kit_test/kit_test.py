#!/usr/bin/env python3
"""The tests of the SDK as the kit ships it (the staged sdk-kit/ folder).

    kit_test.py layout OUT PAK
        Lays out OUT/game, a game folder packed with the pak tool PAK, and
        OUT/expected, the bytes the launcher serves for each name that
        read_game_data.c asks for.
    kit_test.py c-program static|dll --cc CC --objdump OBJDUMP --sdk SDK
                --layout OUT --work WORK --run RUNNER [--werror]
        Builds read_game_data.c with plain compiler command lines, as a game
        maker types them, against SDK (its static library, or the DLL
        through its import library with ocdata.dll copied beside the
        program), checks what the program imports, and runs it in a copy
        of OUT/game.
    kit_test.py consumer --cmake CMAKE --toolchain FILE --objdump OBJDUMP
                --sdk SDK --layout OUT --work WORK --run RUNNER
        Configures and builds the CMake project consumer/ (find_package
        OCGame) against a copy of SDK moved elsewhere, and runs its C++
        program and its C one (read_game_data.c).
    kit_test.py consumer-refused --cmake CMAKE --toolchain FILE --sdk SDK
                --work WORK --message TEXT
        The same project, configured with a toolchain of the other
        architecture, must stop with TEXT in its output.
    kit_test.py headers --cc CC --cxx CXX --sdk SDK [--werror]
        Every header of SDK/include compiles on its own with only the kit's
        include folders on the path: ocdata.h as C99 and as C++, the C++
        layer's headers (SDK/include/ocgame) as C++17.
    kit_test.py exports --header H --def D [--nm NM --objdump OBJDUMP
                --lib ocdata.lib --dll ocdata.dll]
        The .def exports exactly the functions ocdata.h declares; ocdata.lib
        is an import library of ocdata.dll for each of them; ocdata.dll
        exports exactly them.

Exit 0 when every check holds, 1 with each difference printed.
"""

import argparse
import pathlib
import random
import re
import shutil
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent

# DLLs of Windows itself: a program of the kit may import these and no other.
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll"}


def fail(problems):
    for problem in problems:
        print(f"kit_test: {problem}", file=sys.stderr)
    return 1 if problems else 0


def run(command, **kwargs):
    print("$ " + " ".join(str(c) for c in command), flush=True)
    if "input" not in kwargs:
        kwargs["stdin"] = subprocess.DEVNULL
    return subprocess.run([str(c) for c in command], **kwargs)


# --- The game folder ---------------------------------------------------------

JAPANESE = "データ/表紙ソース.txt"  # 表 and ソ end in 0x5C, the separator's byte


def movie(seed, size):
    """Compressible bytes of `size`: words of a small vocabulary, seeded."""
    rng = random.Random(seed)
    words = [bytes(rng.randrange(33, 127) for _ in range(rng.randrange(2, 9))) for _ in range(400)]
    out = bytearray()
    while len(out) < size:
        out += rng.choice(words) + b" "
    return bytes(out[:size])


def layout(out, pak):
    out = pathlib.Path(out)
    if out.exists():
        shutil.rmtree(out)
    sources = {name: out / "sources" / name for name in ("patch", "base", "voice")}
    files = {
        # The patch: sorts before base.pak under lstrcmpiA ("_" before
        # letters) and after it in a listing that folds to upper case.
        ("patch", "data/movie.bin"): movie(1, 3 * 1024 * 1024 + 77),
        ("base", "data/movie.bin"): movie(2, 1024 * 1024),
        ("base", JAPANESE): "表紙の文字列です。ソース\r\n".encode("cp932"),
        ("base", "script/settings.ini"): b"[settings]\r\nfrom=archive\r\n",
        ("voice", "voice/ending.bin"): bytes(range(256)) * 8,
        ("voice", "voice/opening_theme.bin"): random.Random(3).randbytes(70000),
    }
    for (archive, name), data in files.items():
        path = sources[archive] / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    game = out / "game"
    (game / "script").mkdir(parents=True)
    loose = b"[settings]\r\nfrom=loose file\r\n"
    (game / "script" / "settings.ini").write_bytes(loose)
    for archive, compress in (("a_patch", "always"), ("base", "always"), ("voice", "never")):
        source = sources[archive.removeprefix("a_")]
        result = run([pak, "create", game / f"{archive}.pak", "--compress", compress, "-C", source, "."])
        if result.returncode != 0:
            return fail([f"pak create {archive}.pak failed"])
    expected = out / "expected"
    expected.mkdir()
    (expected / "movie.bin").write_bytes(files[("patch", "data/movie.bin")])
    (expected / "japanese.txt").write_bytes(files[("base", JAPANESE)])
    (expected / "settings.ini").write_bytes(loose)
    (expected / "opening.bin").write_bytes(files[("voice", "voice/opening_theme.bin")])
    return 0


def game_copy(layout_dir, work):
    work = pathlib.Path(work)
    if work.exists():
        shutil.rmtree(work)
    shutil.copytree(pathlib.Path(layout_dir) / "game", work / "game")
    shutil.copytree(pathlib.Path(layout_dir) / "expected", work / "expected")
    return work / "game"


# --- Programs built against the kit ------------------------------------------

def imported_dlls(objdump, image):
    text = subprocess.run([objdump, "-p", str(image)], capture_output=True, text=True, check=True).stdout
    return {name.lower() for name in re.findall(r"DLL Name: (\S+)", text)}


def check_imports(objdump, image, allowed):
    extra = imported_dlls(objdump, image) - SYSTEM_DLLS - allowed
    return [f"{image.name} imports {', '.join(sorted(extra))}: a game would have to ship them"] if extra else []


def run_in_game(runner, program, game):
    # The expected bytes lie beside the game folder; the program reads them
    # with its own fopen, by a path Windows understands.
    result = run([runner, program, "..\\expected"], cwd=game, capture_output=True, text=True,
                 encoding="utf-8", errors="replace", timeout=240)
    sys.stdout.write(result.stdout)
    sys.stderr.write(result.stderr)
    return [] if result.returncode == 0 else [f"{program.name} exited with {result.returncode}"]


def c_program(args):
    sdk = pathlib.Path(args.sdk)
    game = game_copy(args.layout, args.work)
    program = game / "read_game_data.exe"
    flags = ["-std=c99", "-Wall", "-Wextra", "-pedantic"] + (["-Werror"] if args.werror else [])
    source = HERE / "read_game_data.c"
    if args.mode == "static":
        command = [args.cc, *flags, "-DOCD_STATIC", f"-I{sdk}/include", source,
                   sdk / "lib" / "libocdata.a", "-lstdc++", "-static", "-o", program]
        allowed = set()
    else:
        command = [args.cc, *flags, f"-I{sdk}/include", source, sdk / "lib" / "libocdata.dll.a",
                   "-o", program]
        shutil.copy(sdk / "lib" / "ocdata.dll", game)
        allowed = {"ocdata.dll"}
    if run(command).returncode != 0:
        return fail(["the program does not build against the kit"])
    problems = check_imports(args.objdump, program, allowed)
    if args.mode == "dll":
        if "ocdata.dll" not in imported_dlls(args.objdump, program):
            problems.append("the program linked through libocdata.dll.a does not import ocdata.dll")
        problems += check_imports(args.objdump, game / "ocdata.dll", set())
    problems += run_in_game(args.run, program, game)
    return fail(problems)


def configure_consumer(args, sdk, build):
    return run([args.cmake, "-S", HERE / "consumer", "-B", build, f"-DCMAKE_TOOLCHAIN_FILE={args.toolchain}",
                "-DCMAKE_BUILD_TYPE=Release", f"-DOCGame_DIR={sdk}/lib/cmake/OCGame"],
               capture_output=True, text=True)


def consumer(args):
    game = game_copy(args.layout, args.work)
    # A copy somewhere else: the package finds its files from its own place.
    sdk = pathlib.Path(args.work) / "moved" / "sdk"
    shutil.copytree(args.sdk, sdk)
    build = pathlib.Path(args.work) / "build"
    result = configure_consumer(args, sdk, build)
    sys.stdout.write(result.stdout + result.stderr)
    if result.returncode != 0:
        return fail(["the consumer project does not configure"])
    if run([args.cmake, "--build", build]).returncode != 0:
        return fail(["the consumer project does not build"])
    problems = []
    for name in ("consumer.exe", "consumer_c.exe"):
        program = game / name
        shutil.copy(build / name, program)
        problems += check_imports(args.objdump, program, set())
        problems += run_in_game(args.run, program, game)
    return fail(problems)


def consumer_refused(args):
    build = pathlib.Path(args.work)
    if build.exists():
        shutil.rmtree(build)
    result = configure_consumer(args, pathlib.Path(args.sdk), build)
    output = re.sub(r"\s+", " ", result.stdout + result.stderr)
    print(output)
    if result.returncode == 0:
        return fail(["the project configured with an SDK of the other architecture"])
    if args.message not in output:
        return fail([f"the refusal does not say \"{args.message}\""])
    return 0


# --- Headers -----------------------------------------------------------------

def headers(args):
    include = pathlib.Path(args.sdk) / "include"
    warnings = ["-Wall", "-Wextra"] + (["-Werror"] if args.werror else [])
    compiles = [([args.cc, "-x", "c", "-std=c99", "-pedantic"], include, "ocdata.h"),
                ([args.cxx, "-x", "c++", "-std=c++17"], include, "ocdata.h")]
    layer = include / "ocgame"
    compiles += [([args.cxx, "-x", "c++", "-std=c++17"], layer, h.relative_to(layer).as_posix())
                 for h in sorted(layer.rglob("*.h"))]
    if len(compiles) < 3:
        return fail([f"{layer}: no C++ headers"])
    problems = []
    for command, folder, header in compiles:
        source = f'#include "{header}"\n'
        result = run([*command, *warnings, "-fsyntax-only", f"-I{folder}", "-"], input=source, text=True)
        if result.returncode != 0:
            problems.append(f"{header} does not compile on its own ({command[0]})")
    return fail(problems)


# --- Exports -----------------------------------------------------------------

def header_functions(path):
    text = pathlib.Path(path).read_text(encoding="utf-8")
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return set(re.findall(r"\bOCD_API\b[^;{}]*?\bOCD_CALL\s+(\w+)\s*\(", text))


def def_exports(path):
    names, in_exports = set(), False
    for line in pathlib.Path(path).read_text(encoding="utf-8").splitlines():
        line = line.split(";", 1)[0].strip()
        if not line:
            continue
        if re.fullmatch(r"[A-Z]+(\s.*)?", line) and line.split()[0] in ("LIBRARY", "EXPORTS", "NAME"):
            in_exports = line.split()[0] == "EXPORTS"
        elif in_exports:
            names.add(re.split(r"[\s=@]", line)[0])
    return names


def compare(expected, got, where):
    problems = [f"{name} is declared in ocdata.h but {where} lacks it" for name in sorted(expected - got)]
    problems += [f"{where} has {name}, which ocdata.h does not declare" for name in sorted(got - expected)]
    return problems


def short_imports(library):
    """The (imported name, DLL) of each short import object in the archive
    `library`, the format Microsoft's tools write: a header of 20 bytes
    (signatures 0 and 0xFFFF, the name type in bits 2-4 of the last field),
    then the symbol and the DLL's name, NUL-terminated."""
    data = pathlib.Path(library).read_bytes()
    if not data.startswith(b"!<arch>\n"):
        return None
    found, at = [], 8
    while at + 60 <= len(data):
        size = int(data[at + 48:at + 58].decode().strip())
        member = data[at + 60:at + 60 + size]
        at += 60 + size + (size & 1)
        if len(member) < 20 or member[0:4] != b"\0\0\xff\xff":
            continue
        symbol, dll = member[20:].split(b"\0")[:2]
        symbol = symbol.decode()
        name_type = (int.from_bytes(member[18:20], "little") >> 2) & 7
        if name_type in (2, 3):  # no prefix; undecorated
            symbol = symbol.lstrip("?@_")
        if name_type == 3:
            symbol = symbol.split("@", 1)[0]
        found.append((symbol, dll.decode()))
    return found


def exports(args):
    declared = header_functions(args.header)
    if not declared:
        return fail([f"{args.header}: no OCD_API functions found"])
    problems = compare(declared, def_exports(args.def_file), pathlib.Path(args.def_file).name)
    if args.lib:
        symbols = subprocess.run([args.nm, args.lib], capture_output=True, text=True, check=True).stdout
        # i686 prefixes C names with "_": __imp__ocd_open; x86_64 does not.
        imports = {m for m in re.findall(r" I __imp__?(\w+)$", symbols, flags=re.M)}
        problems += compare(declared, imports, "ocdata.lib's import symbols")
        # Short import objects, which every linker of Windows reads, also
        # with /SAFESEH.
        members = short_imports(args.lib)
        if not members:
            problems.append("ocdata.lib holds no short import objects (Microsoft's format)")
        else:
            problems += compare(declared, {name for name, _ in members}, "ocdata.lib's import names")
            dlls = {dll for _, dll in members}
            if dlls != {"ocdata.dll"}:
                problems.append(f"ocdata.lib imports from {sorted(dlls)}, not from ocdata.dll alone")
    if args.dll:
        text = subprocess.run([args.objdump, "-p", args.dll], capture_output=True, text=True, check=True).stdout
        table = text.split("[Ordinal/Name Pointer] Table", 1)
        table = table[1].split("\n\n", 1)[0] if len(table) == 2 else ""
        exported = set(re.findall(r"\[\s*\d+\] (\w+)", table))
        problems += compare(declared, exported, "ocdata.dll's export table")
    return fail(problems)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    p = commands.add_parser("layout")
    p.add_argument("out")
    p.add_argument("pak")
    p = commands.add_parser("c-program")
    p.add_argument("mode", choices=["static", "dll"])
    for option in ("cc", "objdump", "sdk", "layout", "work", "run"):
        p.add_argument(f"--{option}", required=True)
    p.add_argument("--werror", action="store_true")
    p = commands.add_parser("consumer")
    for option in ("cmake", "toolchain", "objdump", "sdk", "layout", "work", "run"):
        p.add_argument(f"--{option}", required=True)
    p = commands.add_parser("consumer-refused")
    for option in ("cmake", "toolchain", "sdk", "work", "message"):
        p.add_argument(f"--{option}", required=True)
    p = commands.add_parser("headers")
    for option in ("cc", "cxx", "sdk"):
        p.add_argument(f"--{option}", required=True)
    p.add_argument("--werror", action="store_true")
    p = commands.add_parser("exports")
    p.add_argument("--header", required=True)
    p.add_argument("--def", dest="def_file", required=True)
    for option in ("nm", "objdump", "lib", "dll"):
        p.add_argument(f"--{option}")
    args = parser.parse_args(argv[1:])
    if args.command == "layout":
        return layout(args.out, args.pak)
    return {"headers": headers, "c-program": c_program, "consumer": consumer, "consumer-refused": consumer_refused,
            "exports": exports}[args.command](args)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
