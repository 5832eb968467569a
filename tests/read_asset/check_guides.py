#!/usr/bin/env python3
"""The guides show sdk/examples/read_asset.c in full: each guide must hold
one fenced C block that begins as the file does, and that block must be the
file, byte for byte. Prints the difference and exits with 1 otherwise.

    check_guides.py EXAMPLE.c GUIDE.md...
"""

import difflib
import pathlib
import re
import sys

FENCED_C = re.compile(r"^```c\n(.*?)^```$", re.MULTILINE | re.DOTALL)


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    example_path = pathlib.Path(argv[1])
    example = example_path.read_text(encoding="utf-8")
    first_line = example.split("\n", 1)[0]
    failed = False
    for guide_path in map(pathlib.Path, argv[2:]):
        guide = guide_path.read_text(encoding="utf-8")
        shown = [block for block in FENCED_C.findall(guide) if block.startswith(first_line + "\n")]
        if len(shown) != 1:
            print(f"{guide_path}: {len(shown)} C blocks begin with {first_line!r}; want exactly one")
            failed = True
        elif shown[0] != example:
            print(f"{guide_path}: its copy of {example_path.name} differs from the file:")
            sys.stdout.writelines(difflib.unified_diff(
                example.splitlines(keepends=True), shown[0].splitlines(keepends=True),
                str(example_path), f"{guide_path} (code block)"))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
