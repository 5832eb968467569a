"""The fenced command blocks of a guide (docs/guide.*.md), in order, with
the section each lies in: what a game maker types, for the tests that run
it as typed."""

import pathlib
import re

FENCE = re.compile(r"^```(\w*)\n(.*?)^```$", re.M | re.S)
HEADING = re.compile(r"^(#{2,3}) (.*)$", re.M)


class Block:
    def __init__(self, language, text, section, subsection):
        self.language = language  # "bat", "sh", "c", ...
        self.lines = [line for line in text.splitlines() if line.strip()]
        self.section = section  # "5. Lay out the game folder"
        self.subsection = subsection  # "A minimal engine", or ""

    def __repr__(self):
        return f"Block({self.language}, {self.section!r}/{self.subsection!r}, {self.lines!r})"


def blocks(guide):
    text = pathlib.Path(guide).read_text(encoding="utf-8")
    headings = [(m.start(), len(m.group(1)), m.group(2).strip()) for m in HEADING.finditer(text)]
    found = []
    for match in FENCE.finditer(text):
        section = subsection = ""
        for at, level, title in headings:
            if at > match.start():
                break
            if level == 2:
                section, subsection = title, ""
            else:
                subsection = title
        found.append(Block(match.group(1), match.group(2), section, subsection))
    return found


def section_number(block):
    number = block.section.split(".", 1)[0]
    return int(number) if number.isdigit() else 0
