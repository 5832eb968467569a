#!/usr/bin/env python3
"""Turns the kit's documents into what a Windows user opens with a double
click: the Markdown guides into HTML pages (python3-markdown), the man page
into an HTML page (mandoc), and the plain-text pages into text Notepad reads
in any Windows version (CRLF line ends; a UTF-8 byte order mark when the
text is not ASCII). The sources stay as they are in docs/.

    kit_docs.py markdown SOURCE.md OUTPUT.html TITLE
    kit_docs.py man SOURCE.1 OUTPUT.html [MANDOC]
    kit_docs.py text SOURCE.txt OUTPUT.txt
"""

import html
import pathlib
import re
import subprocess
import sys

STYLE = """body { font-family: "Segoe UI", Meiryo, "Yu Gothic", sans-serif; max-width: 50em;
  margin: 2em auto; padding: 0 1em; line-height: 1.55; color: #222; }
code, pre { font-family: Consolas, "MS Gothic", monospace; }
pre { background: #f4f4f4; padding: 0.6em 0.9em; overflow-x: auto; }
table { border-collapse: collapse; } th, td { border: 1px solid #bbb; padding: 0.25em 0.6em; }
img { max-width: 100%; border: 1px solid #ccc; }"""

# Links between the documents point at their HTML forms in the kit.
LINKS = [(re.compile(r'href="(guide\.(?:en|ja))\.md">guide\.(en|ja)\.md<'), r'href="\1.html">\1.html<'),
         (re.compile(r'href="(guide\.(?:en|ja))\.md"'), r'href="\1.html"'),
         (re.compile(r'href="pak\.1"'), 'href="pak.1.html"')]


# Characters of Japanese text: kana, kanji, and the full-width forms and
# punctuation. Japanese puts no space between words, so a line break
# between two of them in a source paragraph is no space either (a browser
# would show one).
CJK = "\u3000-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff\uff00-\uffef"
CJK_LINE_BREAK = re.compile(f"(?<=[{CJK}])\n(?=[{CJK}])")
PRE = re.compile(r"(<pre[\s>].*?</pre>)", re.S)


def join_japanese_lines(body):
    """The HTML `body` with each line break between two Japanese characters
    removed, outside <pre> blocks (whose lines are the reader's to copy)."""
    parts = PRE.split(body)
    for i in range(0, len(parts), 2):
        parts[i] = CJK_LINE_BREAK.sub("", parts[i])
    return "".join(parts)


def page(title, body, lang):
    return (f'<!DOCTYPE html>\n<html lang="{lang}">\n<head>\n<meta charset="utf-8">\n'
            f'<title>{html.escape(title)}</title>\n<style>\n{STYLE}\n</style>\n</head>\n<body>\n'
            f'{body}\n</body>\n</html>\n')


def markdown_page(source, output, title):
    import markdown  # python3-markdown

    text = pathlib.Path(source).read_text(encoding="utf-8")
    body = markdown.markdown(text, extensions=["tables", "fenced_code", "toc", "sane_lists"],
                             output_format="html")
    # `pak.1` in code spans names the manual: link it.
    body = body.replace("<code>pak.1</code>", '<a href="pak.1.html"><code>pak.1</code></a>')
    for pattern, replacement in LINKS:
        body = pattern.sub(replacement, body)
    lang = "ja" if ".ja." in pathlib.Path(source).name else "en"
    body = join_japanese_lines(body)
    pathlib.Path(output).write_text(page(title, body, lang), encoding="utf-8", newline="\n")


def man_page(source, output, mandoc="mandoc"):
    result = subprocess.run([mandoc, "-K", "utf-8", "-T", "html", "-O", "fragment", source],
                            check=True, capture_output=True)
    body = result.stdout.decode("utf-8")
    pathlib.Path(output).write_text(page("pak(1)", body, "en"), encoding="utf-8", newline="\n")


def text_page(source, output):
    text = pathlib.Path(source).read_text(encoding="utf-8")
    data = text.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")
    if not text.isascii():
        data = b"\xef\xbb\xbf" + data
    pathlib.Path(output).write_bytes(data)


def main(argv):
    if len(argv) >= 4:
        pathlib.Path(argv[3]).parent.mkdir(parents=True, exist_ok=True)
    if len(argv) >= 5 and argv[1] == "markdown":
        markdown_page(argv[2], argv[3], argv[4])
    elif len(argv) >= 4 and argv[1] == "man":
        man_page(argv[2], argv[3], *argv[4:5])
    elif len(argv) == 4 and argv[1] == "text":
        text_page(argv[2], argv[3])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
