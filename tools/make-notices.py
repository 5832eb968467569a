#!/usr/bin/env python3
"""Writes docs/kit/THIRD-PARTY-NOTICES.txt: the licence of every library
built into the kit's programs, copied from the copyright files of the
Debian packages the Windows build takes them from (for libdeflate, built
from its source in third_party/, the copyright file of its Debian source
package, kept beside it).

Run it again when those packages change (a new Debian release); the build
check cmake/check_notices.py holds the file's list of libraries and
programs to what the programs really link.

    tools/make-notices.py [OUTPUT]
"""

import pathlib
import re
import sys

DOC = pathlib.Path("/usr/share/doc")


def paragraphs(path):
    """The paragraphs of a machine-readable copyright file, as field dicts."""
    result = []
    for block in re.split(r"\n\s*\n", path.read_text(encoding="utf-8")):
        fields = {}
        name = None
        for line in block.splitlines():
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        if fields:
            result.append(fields)
    return result


def unfold(text):
    """A folded field's continuation lines as plain text ('.' is an empty line)."""
    lines = []
    for line in text.splitlines():
        line = line[1:] if line[:1] == " " else line.strip()
        lines.append("" if line.strip() == "." else line)
    return "\n".join(lines).strip("\n")


def stanza(package, files, path=None):
    """Copyright and licence text of the paragraph for `files` in a package
    (or in the copyright file at `path`, for a library built from source in
    the tree)."""
    path = path or DOC / package / "copyright"
    found = paragraphs(path)
    for p in found:
        if p.get("Files", "").split() and p["Files"].split()[0] == files:
            licence = p["License"]
            name, _, text = licence.partition("\n")
            if not text.strip():
                # The text stands in a paragraph of its own.
                for q in found:
                    if "Files" not in q and q.get("License", "").partition("\n")[0].strip() == name.strip():
                        text = q["License"].partition("\n")[2]
            copyright = "Copyright " + unfold("\n " + p["Copyright"].replace("\n", "\n "))
            return name.strip(), copyright, unfold(text), path
    raise SystemExit(f"{path}: no paragraph for {files}")


def section(path, start, end):
    """Lines of a plain-text file from the one that holds `start` up to `end`."""
    text = path.read_text(encoding="utf-8")
    begin = text.index(start)
    return text[begin:text.index(end, begin)].rstrip()


RULE = "=" * 78


def entry(library, programs, licence, copyright, text, source):
    return "\n".join([
        RULE,
        f"Library: {library}",
        f"Used in: {', '.join(programs)}",
        f"Licence: {licence}",
        f"From: {source}",
        RULE,
        "",
        copyright,
        "",
        text,
        "",
        "",
    ])


def main():
    out = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "docs/kit/THIRD-PARTY-NOTICES.txt")
    parts = [
        "Third-party notices\n"
        "\n"
        "The programs of this kit contain the libraries below, linked statically.\n"
        "Each entry names the programs that contain it, its licence and the text\n"
        "of that licence as the Debian package the build took it from gives it.\n"
        "system.dll is the sample game's engine. ocdata.dll, libocdata.a and\n"
        "libocgame.a are the SDK's libraries (sdk/lib/): a game that links\n"
        "libocdata.a or libocgame.a contains what is listed for them, the runtime\n"
        "libraries included, which the link takes from the toolchain.\n\n"
    ]
    sdk = ["ocdata.dll", "libocdata.a", "libocgame.a"]
    name, copyright, text, path = stanza("libz-mingw-w64-dev", "*")
    parts.append(entry("zlib", ["launcher.exe", "pak.exe", "pakw.exe", "system.dll"] + sdk, name, copyright, text, path))
    # Vendored with Debian's copyright file beside its source.
    vendored = pathlib.Path(__file__).resolve().parent.parent / "third_party" / "libdeflate" / "debian-copyright"
    name, copyright, text, path = stanza("libdeflate", "*", vendored)
    parts.append(entry("libdeflate", ["pak.exe", "pakw.exe"], "MIT (" + name + ")", copyright, text,
                       "third_party/libdeflate/debian-copyright (Debian's libdeflate 1.14-1, with one\naddition of ours: third_party/libdeflate/PATCHES.md)"))
    name, copyright, text, path = stanza("libcli11-dev", "*")
    parts.append(entry("CLI11", ["pak.exe"], name, copyright, text, path))
    name, copyright, text, path = stanza("nlohmann-json3-dev", "*")
    parts.append(entry("nlohmann-json", ["pak.exe"], "MIT (" + name + ")", copyright, text, path))
    name, copyright, text, path = stanza("mingw-w64-i686-dev", "mingw-w64-libraries/winpthreads/*")
    lockless = stanza("mingw-w64-i686-dev", "mingw-w64-libraries/winpthreads/include/pthread.h")
    parts.append(entry("winpthreads", ["launcher.exe", "pak.exe", "pakw.exe", "system.dll"] + sdk, "MIT (" + name + ")", copyright,
                       text + "\n\n" + lockless[1] + "\n\n" + lockless[2], path))
    name, copyright, text, path = stanza("mingw-w64-i686-dev", "*")
    parts.append(entry("mingw-w64 runtime", ["launcher.exe", "pak.exe", "pakw.exe", "system.dll"] + sdk, name, copyright,
                       text + "\n\nParts of the runtime are in the public domain.", path))
    gcc = DOC / "gcc-mingw-w64-base" / "copyright"
    exception = section(gcc, "GCC RUNTIME LIBRARY EXCEPTION", "\nlibquadmath/")
    parts.append(entry("GCC runtime (libstdc++, libgcc)", ["launcher.exe", "pak.exe", "pakw.exe", "system.dll"] + sdk,
                       "GPL-3.0-or-later with the GCC Runtime Library Exception 3.1",
                       "Copyright (C) Free Software Foundation, Inc.",
                       "These runtime libraries are under the GNU General Public License, version 3\n"
                       "or later, with the GCC Runtime Library Exception, which allows programs\n"
                       "compiled with GCC to be conveyed under terms of their own:\n\n" + exception, gcc))
    out.write_text("".join(parts).rstrip("\n") + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
