#!/usr/bin/env python3
"""Japanese names reach a terminal as the characters they are.

    console_test.py PAK WORKDIR [EMULATOR ...]

The program runs with a pseudo-terminal as its standard output and error,
as in a user's terminal; under Wine the Windows program then writes to a
console, which Wine shows in that terminal. The listing and the refusal
must come out as UTF-8 text of the names, whole: not code page 932 bytes
(what a program that prints its names through the C runtime gives, a byte
at a time) and not question marks (what goes through a code page without
the characters); so must the tool's Japanese messages. Run in the locale
the caller sets (OC_WINE_LOCALE).
"""
import os
import pty
import shutil
import subprocess
import sys


def run_in_terminal(command, cwd):
    master, slave = pty.openpty()
    process = subprocess.Popen(command, cwd=cwd, stdin=slave, stdout=slave, stderr=slave)
    os.close(slave)
    output = b""
    while True:
        try:
            piece = os.read(master, 65536)
        except OSError:  # EIO: the terminal's other side is closed
            break
        if not piece:
            break
        output += piece
    os.close(master)
    return process.wait(timeout=120), output


def main():
    pak, work = sys.argv[1], sys.argv[2]
    emulator = sys.argv[3:]
    shutil.rmtree(work, ignore_errors=True)
    names = ["音楽/ア.ogg", "画像/表示.png", "ソ/能.txt"]
    for name in names:
        path = os.path.join(work, "src", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(name)
    os.makedirs(os.path.join(work, "accents"))
    with open(os.path.join(work, "accents", "café.txt"), "w") as f:
        f.write("x")

    failures = []
    code, _ = run_in_terminal(emulator + [pak, "create", "game.pak", "-C", "src", "."], work)
    if code != 0:
        failures.append("create exited with %d" % code)
    code, output = run_in_terminal(emulator + [pak, "list", "game.pak"], work)
    for name in names:
        shown = name.replace("/", "\\").encode("utf-8")
        if shown not in output:
            failures.append("list: %s not shown in %r" % (name, output))
    code, output = run_in_terminal(emulator + [pak, "create", "accents.pak", "-C", "accents", "."], work)
    if code != 1 or "(é)".encode("utf-8") not in output:
        failures.append("create of café.txt: exit %d, %r" % (code, output))
    # Japanese messages whole on the terminal too, whatever its code page.
    code, output = run_in_terminal(emulator + [pak, "--lang", "ja", "bogus"], work)
    if code != 2 or "'bogus' というコマンドはありません".encode("utf-8") not in output:
        failures.append("--lang ja: exit %d, %r" % (code, output))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
