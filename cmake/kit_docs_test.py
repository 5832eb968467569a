#!/usr/bin/env python3
"""The kit's HTML guides as kit_docs.py makes them from docs/guide.*.md:

  - no line break between two Japanese characters outside <pre> (a browser
    shows it as a space: "ゲーム フォルダー"), while code blocks keep theirs;
  - the sentence that introduces a list after a list ("It refuses, and
    writes nothing, when:") is a paragraph of its own, not part of the last
    item before it.

    kit_docs_test.py GUIDE.en.md GUIDE.ja.md
"""

import pathlib
import re
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import kit_docs  # noqa: E402

INTRODUCTIONS = {"en": "It refuses, and writes nothing, when:", "ja": "次の場合は拒否し、何も書きません。"}


def check_rule():
    problems = []
    cases = [
        ("<p>ゲーム\nフォルダー</p>", "<p>ゲームフォルダー</p>"),
        ("<p>設定を二つ\n読み\n、</p>", "<p>設定を二つ読み、</p>"),
        ("<p>English\nwords</p>", "<p>English\nwords</p>"),
        ("<p>の\n<code>pak</code></p>", "<p>の\n<code>pak</code></p>"),
        ("<pre><code>あ\nい</code></pre><p>う\nえ</p>", "<pre><code>あ\nい</code></pre><p>うえ</p>"),
    ]
    for given, wanted in cases:
        got = kit_docs.join_japanese_lines(given)
        if got != wanted:
            problems.append(f"join_japanese_lines({given!r}) gives {got!r}, not {wanted!r}")
    return problems


def check_page(source, lang):
    problems = []
    with tempfile.TemporaryDirectory() as work:
        output = pathlib.Path(work) / "guide.html"
        kit_docs.markdown_page(source, output, "guide")
        html = output.read_text(encoding="utf-8")
    outside = re.sub(r"<pre[\s>].*?</pre>", "", html, flags=re.S)
    for match in re.finditer(f"[{kit_docs.CJK}]\n[{kit_docs.CJK}]", outside):
        problems.append(f"{source}: a line break between Japanese characters: {match.group(0)!r}")
    introduction = INTRODUCTIONS[lang]
    if f"<p>{introduction}</p>" not in html:
        near = html[max(0, html.find(introduction) - 80):html.find(introduction) + len(introduction)]
        problems.append(f"{source}: {introduction!r} is not a paragraph of its own: ...{near!r}")
    return problems


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check_rule() + check_page(argv[1], "en") + check_page(argv[2], "ja")
    for problem in problems:
        print(f"kit_docs_test: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
