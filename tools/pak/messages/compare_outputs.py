#!/usr/bin/env python3
"""Two builds of pak, one list of failing command lines: the same words?

    compare_outputs.py OLD_PAK NEW_PAK [--launcher EXE] [--keep DIR]

Runs every command line below with each program, in --lang en and in
--lang ja, in one scratch folder of fixtures (good and damaged archives, a
game folder with problems, files where folders are wanted), and compares
standard output, standard error and the exit code byte for byte. Prints
each difference and ends with 1 when there is one.

For a change that must not change what a user reads (messages moved from
one layer to another, a catalogue reorganised). `--launcher` adds the
check --launcher cases with a Windows program that has a version block
(build/windows-x86/exebase/launcher.exe); without it, only the files that
are no program are tried.
"""

import argparse
import difflib
import os
import shutil
import subprocess
import sys
import tempfile


def run(pak, args, cwd):
    env = dict(os.environ, LC_ALL="C.UTF-8")
    env.pop("PAK_LANG", None)
    done = subprocess.run([pak] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    return done.stdout, done.stderr, done.returncode


def make_fixtures(pak, work, launcher):
    def write(path, data):
        full = os.path.join(work, path)
        os.makedirs(os.path.dirname(full) or work, exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)

    write("in/script/product.ini", "[製品情報]\nname=OCSAMPLE\n".encode("cp932"))
    write("in/a.txt", b"a" * 100)
    write("in/b.txt", b"b" * 5000)
    subprocess.run([pak, "create", "good.pak", "-C", "in", "."], cwd=work, check=True,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(work, "good.pak"), "rb") as f:
        good = f.read()
    write("cut.pak", good[: len(good) - 7])
    write("short.pak", good[:5])
    write("text.pak", b"this is no archive at all\n")
    write("notexe.exe", b"plain text, no program\n")
    write("mz.exe", b"MZ" + b"\0" * 62)
    os.makedirs(os.path.join(work, "adir.pak"), exist_ok=True)
    # A game folder the launcher would not start from: a damaged archive
    # beside a good one, a stray copy, a product file that names another
    # product.
    write("game/data.pak", good)
    write("game/copy.pak", good)
    write("game/broken.pak", good[: len(good) - 7])
    write("game/script/product.ini", "[製品情報]\nname=OTHER\n".encode("cp932"))
    write("game/launcher.exe", b"MZ" + b"\0" * 62)
    write("plain/x.txt", b"x")
    write("afile", b"not a folder")
    if launcher:
        shutil.copy(launcher, os.path.join(work, "launcher.exe"))


def cases(launcher):
    lines = [
        [],
        ["bogus"],
        ["help", "bogus"],
        ["create"],
        ["create", "out.pak"],
        ["create", "out.pak", "missing.txt"],
        ["create", "out.pak", "/abs/path"],
        ["create", "out.pak", "../up"],
        ["create", "out.pak", "-C", "in", "--format", "9", "."],
        ["create", "out.pak", "-C", "in", "--compress", "bogus", "."],
        ["create", "out.pak", "-C", "in", "--level", "12", "."],
        ["create", "out.pak", "-C", "missing", "."],
        ["create", "missing/out.pak", "-C", "in", "."],
        ["create", "afile/out.pak", "-C", "in", "."],
        ["create", "adir.pak", "-C", "in", "."],
        ["create", "out.pak", "-C", "in", "missing.txt"],
        ["create", "out.pak", "-C", "in", "-T", "missing.list"],
        ["create", "--format", "0", "--compress", "always", "out.pak", "-C", "in", "."],
        ["list", "missing.pak"],
        ["list", "text.pak"],
        ["list", "short.pak"],
        ["list", "cut.pak"],
        ["list", "adir.pak"],
        ["list", "--json", "cut.pak"],
        ["verify", "cut.pak"],
        ["verify", "missing.pak"],
        ["verify", "text.pak"],
        ["extract", "missing.pak"],
        ["extract", "cut.pak", "-C", "outcut"],
        ["extract", "good.pak", "-C", "afile"],
        ["extract", "good.pak", "-C", "afile/sub"],
        ["extract", "good.pak", "-C", "out1", "nosuch.txt"],
        ["extract", "good.pak", "-C", "in"],
        ["find", "missing", "x.txt"],
        ["find", "game", "nosuch.txt"],
        ["find", "afile", "x.txt"],
        ["check", "missing"],
        ["check", "afile"],
        ["check", "game"],
        ["check", "--json", "game"],
        ["check", "plain"],
        ["check", "game", "--product-id", ""],
        ["check", "game", "--product-id", "\u00e9"],
        ["check", "game", "--launcher", "missing.exe"],
        ["check", "game", "--launcher", "notexe.exe"],
        ["check", "game", "--launcher", "mz.exe"],
        ["check", "game", "--launcher", "good.pak"],
        ["diff", "good.pak", "cut.pak"],
        ["diff", "missing.pak", "good.pak"],
        ["diff", "game", "plain"],
        ["diff", "--json", "good.pak", "cut.pak"],
        ["patch", "missing", "out.pak", "-C", "in", "."],
        ["patch", "game", "out.pak", "-C", "in", "."],
        ["brand", "missing.exe", "out.exe", "--product-id", "X"],
        ["brand", "notexe.exe", "out.exe", "--product-id", "X"],
        ["brand", "mz.exe", "out.exe", "--product-id", "bad id"],
    ]
    if launcher:
        lines += [
            ["check", "game", "--launcher", "launcher.exe"],
            ["check", "--json", "game", "--launcher", "launcher.exe"],
            ["brand", "launcher.exe", "afile/out.exe", "--product-id", "X"],
            ["brand", "launcher.exe", "missing/out.exe", "--product-id", "X"],
            ["brand", "launcher.exe", "adir.pak", "--product-id", "X"],
            ["brand", "launcher.exe", "out.exe", "--icon", "missing.png"],
        ]
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--launcher")
    parser.add_argument("--keep")
    options = parser.parse_args()
    old, new = os.path.abspath(options.old), os.path.abspath(options.new)
    work = options.keep or tempfile.mkdtemp(prefix="pak-compare-")
    differences = 0
    total = 0
    try:
        # Each program in a folder of its own, made alike (by the old one).
        folders = [os.path.join(work, name) for name in ("old", "new")]
        for folder in folders:
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            make_fixtures(old, folder, options.launcher)
        for args in cases(options.launcher):
            for language in ("en", "ja"):
                line = ["--lang", language] + args
                total += 1
                got = [run(program, line, folder) for program, folder in zip((old, new), folders)]
                if got[0] != got[1]:
                    differences += 1
                    print("=== pak " + " ".join(line))
                    for what, a, b in zip(("stdout", "stderr", "exit code"), got[0], got[1]):
                        if a == b:
                            continue
                        if not isinstance(a, bytes):
                            print("exit code: old %d, new %d" % (a, b))
                            continue
                        lines = [v.decode("utf-8", "replace").splitlines() for v in (a, b)]
                        for diff in difflib.unified_diff(lines[0], lines[1], "old " + what, "new " + what,
                                                         n=0, lineterm=""):
                            print(diff)
    finally:
        if not options.keep:
            shutil.rmtree(work, ignore_errors=True)
    print("%d command lines, %d differ" % (total, differences))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
