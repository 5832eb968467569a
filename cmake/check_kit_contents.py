#!/usr/bin/env python3
"""Checks a release kit's ZIP for what a game maker needs from it.

    check_kit_contents.py KIT.zip

The kit is made by CPack from install() rules spread over several files, and
a rule that goes missing (or a configuration that no longer builds a part)
gives a kit that still packs without complaint. This names every file a game
maker's steps rely on and fails, naming each one, when the kit lacks it.
Paths are below the kit's one top-level folder.
"""
import sys
import zipfile

REQUIRED = [
    # The programs.
    "launcher.exe",
    "pak.exe",
    "pakw.exe",
    # The sample game, ready to run, and its engine's sources.
    "sample/game/launcher.exe",
    "sample/game/system.dll",
    "sample/game/sample.pak",
    "sample/game.ini",
    "sample/engine/CMakeLists.txt",
    "sample/data/script/scene.ini",
    # The data SDK: the C interface, its libraries, the C++ layer and the
    # CMake package, and the guide's example.
    "sdk/include/ocdata.h",
    "sdk/include/ocgame/file/oc_file.h",
    "sdk/lib/libocdata.a",
    "sdk/lib/ocdata.dll",
    "sdk/lib/libocdata.dll.a",
    "sdk/lib/ocdata.lib",
    "sdk/lib/libocgame.a",
    "sdk/lib/cmake/OCGame/OCGameConfig.cmake",
    "sdk/lib/cmake/OCGame/OCGameConfigVersion.cmake",
    "sdk/examples/read_asset.c",
    "sdk/examples/minimal_engine/minimal_engine.c",
    "sdk/examples/minimal_engine/minimal_engine.def",
    "sdk/examples/minimal_engine/CMakeLists.txt",
    "sdk/cmake/mingw-i686.cmake",
    "sdk/cmake/mingw-x86_64.cmake",
    # What a person reads first, the licences and the guides.
    "README.txt",
    "はじめにお読みください.txt",
    "THIRD-PARTY-NOTICES.txt",
    "docs/guide.en.html",
    "docs/guide.ja.html",
    "docs/pak.1.html",
]


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    required = REQUIRED + argv[2:]
    with zipfile.ZipFile(argv[1]) as kit:
        names = kit.namelist()
    tops = {name.split("/", 1)[0] for name in names}
    if len(tops) != 1:
        print(f"{argv[1]}: not one top-level folder but {sorted(tops)}", file=sys.stderr)
        return 1
    top = tops.pop()
    inside = {name.split("/", 1)[1] for name in names if "/" in name}
    missing = [path for path in required if path not in inside]
    for path in missing:
        print(f"{argv[1]}: the kit lacks {top}/{path}", file=sys.stderr)
    if missing:
        return 1
    print(f"{argv[1]}: {len(required)} required files present among {len(inside)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
