#!/usr/bin/env python3
"""Turns a UTF-8 text file of the sample into the game's form: @KEY@
placeholders replaced, CR LF line ends, code page 932 bytes.

Usage: prepare_text.py INPUT OUTPUT [KEY=VALUE ...]
"""

import os
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        text = f.read()
    for pair in sys.argv[3:]:
        key, _, value = pair.partition("=")
        text = text.replace("@" + key + "@", value)
    lines = text.splitlines()
    os.makedirs(os.path.dirname(os.path.abspath(target)), exist_ok=True)
    with open(target, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("cp932"))


if __name__ == "__main__":
    main()
