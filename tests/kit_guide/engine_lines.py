#!/usr/bin/env python3
"""The minimal engine (sdk/examples/minimal_engine) built with the guides'
own command lines, in a folder laid out as the kit (sdk/ as the kit ships
it), and what pak check says of an engine exported the obvious way.

    engine_lines.py engines --sdk SDK --examples DIR --guide EN.md --guide-ja JA.md
                    --cc-prefix PREFIX --toolchain-arch ARCH --cmake CMAKE --objdump OBJDUMP
                    --pak PAK --launcher LAUNCHER --work WORK
        Runs the mingw-w64 C, C++ and CMake lines of the section "A minimal
        engine" of the English guide (the Japanese guide must show the same
        lines), with PREFIX (i686-w64-mingw32, or x86_64-w64-mingw32 for the
        64-bit build) for the guide's compilers and mingw-ARCH.cmake for its
        toolchain file; each DLL goes to WORK/engines/NAME/system.dll and
        must export the launcher's entry and import only Windows' own DLLs.
        Then a DLL with `__declspec(dllexport) int __stdcall run(...)`,
        built with the guide's C++ line, must make `PAK check` fail with
        the name the DLL exports instead (beside the build's LAUNCHER), and
        LAUNCHER branded by PAK for the product MYGAME9 goes to
        WORK/branded/launcher.exe.
    engine_lines.py msvc --sdk SDK --examples DIR --machine x86|x64 --cc CC --clang CLANG
                    --lld-link LLD_LINK --objdump OBJDUMP --work WORK
        What can be proven here of the Visual C++ lines, with an
        MSVC-compatible linker (lld-link): a C program compiled for the
        MSVC ABI (clang) links ocdata.lib with /SAFESEH, the default of
        Visual C++'s Win32 projects (WORK/probe/probe.exe); and the engine's
        .def file, given to that linker with ocdata.lib, makes a system.dll
        that exports the entry (WORK/engines/msvc/, with ocdata.dll beside
        it: the engine's object is GCC's, since no Visual C++ headers are
        here).

Exit 0 when every check holds, 1 with each problem printed.
"""

import argparse
import pathlib
import re
import shlex
import shutil
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import guide_blocks  # noqa: E402

ENTRY = "?run@@YGHPAUHINSTANCE__@@HPBD@Z"
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll"}
SECTION = {"en": "A minimal engine", "ja": "最小限のエンジン"}
BRANDED_ID = "MYGAME9"  # minimal_engine_e2e_test.cpp expects it


def fail(problems):
    for problem in problems:
        print(f"engine_lines: {problem}", file=sys.stderr)
    return 1 if problems else 0


def run(command, cwd, **kwargs):
    print("$ " + (command if isinstance(command, str) else " ".join(map(str, command))), flush=True)
    return subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, **kwargs)


def exports(objdump, dll):
    text = subprocess.run([objdump, "-p", str(dll)], capture_output=True, text=True, check=True).stdout
    table = text.split("[Ordinal/Name Pointer] Table", 1)
    table = table[1].split("\n\n", 1)[0] if len(table) == 2 else ""
    return set(re.findall(r"\[\s*\d+\] (\S+)", table)), {n.lower() for n in re.findall(r"DLL Name: (\S+)", text)}


def check_engine(objdump, dll, allowed=frozenset()):
    if not dll.exists():
        return [f"{dll} was not made"]
    names, imports = exports(objdump, dll)
    problems = []
    if ENTRY not in names:
        problems.append(f"{dll} exports {sorted(names)}, not {ENTRY}")
    extra = imports - SYSTEM_DLLS - set(allowed)
    if extra:
        problems.append(f"{dll} imports {sorted(extra)}: a game would have to ship them")
    return problems


def guide_lines(guide, lang):
    lines = []
    for block in guide_blocks.blocks(guide):
        if block.subsection == SECTION[lang] and block.language == "sh":
            lines += block.lines
    return lines


def kit_folder(args):
    """The kit's sdk/ as it ships: the staged SDK and the examples."""
    kit = pathlib.Path(args.work) / "kit"
    if kit.exists():
        shutil.rmtree(kit)
    shutil.copytree(args.sdk, kit / "sdk")
    shutil.copytree(args.examples, kit / "sdk" / "examples", dirs_exist_ok=True)
    return kit


def for_build(line, args):
    """A guide's line for this build's compilers and toolchain file."""
    line = line.replace("i686-w64-mingw32-", args.cc_prefix + "-")
    return line.replace("mingw-i686.cmake", f"mingw-{args.toolchain_arch}.cmake")


def asset_project_blocks(guide):
    """The CMakeLists.txt of the read_asset project that the engine chapter
    shows, and the sh block after it that configures and builds it."""
    found = guide_blocks.blocks(guide)
    for i, block in enumerate(found):
        if block.language == "cmake" and "project(read_asset C)" in block.lines:
            following = [b for b in found[i + 1:] if b.language == "sh"]
            return block.lines, following[0].lines if following else []
    return [], []


def asset_project(args, kit):
    """The read_asset project of the engine chapter, configured and built
    with the guide's lines in a folder of its own, KIT naming the kit."""
    project, lines = asset_project_blocks(args.guide)
    if (project, lines) != asset_project_blocks(args.guide_ja):
        return ["the two guides show another read_asset project or other lines to build it"]
    if not project or len(lines) != 2:
        return [f"expected the read_asset project and two cmake lines, got {project} and {lines}"]
    folder = pathlib.Path(args.work) / "read_asset_project"
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    (folder / "CMakeLists.txt").write_text("\n".join(project) + "\n")
    shutil.copy(kit / "sdk" / "examples" / "read_asset.c", folder)
    for line in lines:
        words = shlex.split(for_build(line, args).replace("$KIT", str(kit)))
        if words[0] != "cmake" or run([args.cmake] + words[1:], folder).returncode != 0:
            return [f"the guide's line fails in the read_asset project: {line}"]
    if not (folder / "build" / "read_asset.exe").exists():
        return ["the read_asset project built no read_asset.exe"]
    return []


def engines(args):
    lines = guide_lines(args.guide, "en")
    if lines != guide_lines(args.guide_ja, "ja"):
        return fail([f"the two guides show other lines in \"{SECTION['en']}\": {lines} and "
                     f"{guide_lines(args.guide_ja, 'ja')}"])
    compile_lines = [line for line in lines if re.match(r"i686-w64-mingw32-g(cc|\+\+) ", line)]
    cmake_lines = [line for line in lines if line.startswith("cmake ")]
    if len(compile_lines) != 2 or len(cmake_lines) != 2:
        return fail([f"expected a C line, a C++ line and two cmake lines in the guide, got {lines}"])
    kit = kit_folder(args)
    out = pathlib.Path(args.work) / "engines"
    problems = []
    for name, line in (("c", compile_lines[0]), ("cxx", compile_lines[1])):
        if run(for_build(line, args), kit, shell=True).returncode != 0:
            problems.append(f"the guide's {name} line fails")
            continue
        (out / name).mkdir(parents=True, exist_ok=True)
        shutil.move(str(kit / "system.dll"), out / name / "system.dll")
        problems += check_engine(args.objdump, out / name / "system.dll")
    # CMake: the guide's two lines, with this build's cmake.
    ok = True
    for line in cmake_lines:
        words = shlex.split(for_build(line, args).replace("$PWD", str(kit)))
        if run([args.cmake] + words[1:], kit).returncode != 0:
            problems.append(f"the guide's line fails: {line}")
            ok = False
            break
    if ok:
        (out / "cmake").mkdir(parents=True, exist_ok=True)
        shutil.copy(kit / "build-engine" / "system.dll", out / "cmake" / "system.dll")
        problems += check_engine(args.objdump, out / "cmake" / "system.dll")

    problems += asset_project(args, kit)

    # The build's launcher made a maker's own with pak brand, for the
    # end-to-end test to run the guide's engine under it (WORK/branded/).
    branded = pathlib.Path(args.work) / "branded"
    branded.mkdir(parents=True, exist_ok=True)
    if run([args.pak, "brand", args.launcher, branded / "launcher.exe", "--product-id", BRANDED_ID,
            "--name", "My Game", "--version", "1.2"], kit).returncode != 0:
        problems.append("pak brand of the build's launcher fails")

    # The obvious way, which the launcher cannot use: pak check says so.
    source = kit / "obvious.cpp"
    source.write_text("#include <windows.h>\n"
                      "__declspec(dllexport) int __stdcall run(HINSTANCE, int, const char*) { return 0; }\n")
    line = for_build(compile_lines[1], args)
    line = line.replace("sdk/examples/minimal_engine/minimal_engine.c", "obvious.cpp")
    line = line.replace("sdk/examples/minimal_engine/minimal_engine.def", "")
    game = pathlib.Path(args.work) / "obvious"
    if game.exists():
        shutil.rmtree(game)
    game.mkdir()
    shutil.copy(args.launcher, game / "launcher.exe")  # the machine type to match
    if run(line + f" && mv system.dll {shlex.quote(str(game))}/", kit, shell=True).returncode != 0:
        problems.append("the DLL exported the obvious way does not build")
    else:
        result = run([args.pak, "check", game, "--product-id", "OCSAMPLE"], kit, capture_output=True, text=True)
        said = result.stdout + result.stderr
        print(said)
        wanted = ("system.dll exports _Z3runP11HINSTANCE__iPKc@12 but not " + ENTRY +
                  ": the launcher would end at once without a word")
        if args.cc_prefix.startswith("x86_64"):
            wanted = "system.dll exports _Z3runP11HINSTANCE__iPKc but not " + ENTRY
        if result.returncode != 1 or wanted not in said:
            problems.append(f"pak check does not say \"{wanted}\" (exit {result.returncode})")
    return fail(problems)


def msvc(args):
    kit = kit_folder(args)
    work = pathlib.Path(args.work)
    sdk = kit / "sdk"
    problems = []
    x86 = args.machine == "x86"
    target = "i686-pc-windows-msvc" if x86 else "x86_64-pc-windows-msvc"
    # A program of the MSVC ABI that uses ocdata.h, without a C library.
    probe = work / "probe"
    if probe.exists():
        shutil.rmtree(probe)
    probe.mkdir(parents=True)
    (probe / "probe.c").write_text(
        '#include "ocdata.h"\n'
        "int __cdecl probe_main(void)\n{\n"
        '    ocd_file* f = ocd_open("script\\\\product.ini");\n'
        "    long long size;\n"
        "    if (f == NULL) return 1;\n"
        "    size = ocd_size(f);\n"
        "    ocd_close(f);\n"
        "    return size > 0 ? 0 : 2;\n}\n")
    if run([args.clang, f"--target={target}", "-c", f"-I{sdk / 'include'}", "probe.c", "-o", "probe.obj"],
           probe).returncode != 0:
        return fail(["the probe does not compile for the MSVC ABI"])
    link = [args.lld_link, "/nologo", "/entry:probe_main", "/subsystem:console", "/nodefaultlib",
            f"/machine:{args.machine}", "/out:probe.exe", "probe.obj", sdk / "lib" / "ocdata.lib"]
    if x86:
        link.insert(1, "/safeseh")
    if run(link, probe).returncode != 0:
        problems.append("ocdata.lib does not link" + (" with /SAFESEH" if x86 else ""))
    shutil.copy(sdk / "lib" / "ocdata.dll", probe)

    # The engine's .def with an MSVC-compatible linker, through ocdata.lib.
    out = work / "engines" / "msvc"
    out.mkdir(parents=True, exist_ok=True)
    examples = sdk / "examples" / "minimal_engine"
    if run([args.cc, "-c", "-O2", f"-I{sdk / 'include'}", examples / "minimal_engine.c", "-o", out / "engine.o"],
           kit).returncode != 0:
        return fail(problems + ["the engine does not compile"])
    libs = pathlib.Path(args.mingw_lib)
    link = [args.lld_link, "/nologo", "/dll", "/noentry", "/nodefaultlib", "/safeseh:no", f"/machine:{args.machine}",
            f"/def:{examples / 'minimal_engine.def'}", f"/out:{out / 'system.dll'}", out / "engine.o",
            sdk / "lib" / "ocdata.lib", libs / "libuser32.a", libs / "libkernel32.a", libs / "libmsvcrt.a"]
    if not x86:
        link.remove("/safeseh:no")
    if run(link, kit).returncode != 0:
        problems.append("the engine's .def does not link with lld-link")
    else:
        shutil.copy(sdk / "lib" / "ocdata.dll", out)
        problems += check_engine(args.objdump, out / "system.dll", {"ocdata.dll"})
    return fail(problems)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    p = commands.add_parser("engines")
    for option in ("sdk", "examples", "guide", "guide-ja", "cc-prefix", "toolchain-arch", "cmake", "objdump", "pak",
                   "launcher", "work"):
        p.add_argument(f"--{option}", required=True)
    p = commands.add_parser("msvc")
    for option in ("sdk", "examples", "machine", "cc", "clang", "lld-link", "objdump", "mingw-lib", "work"):
        p.add_argument(f"--{option}", required=True)
    args = parser.parse_args(argv[1:])
    return {"engines": engines, "msvc": msvc}[args.command](args)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
