#!/usr/bin/python3
"""python3-ahocorasick on the text and terms of scanner_bench's BM_MatchOnly5000Words and
BM_BuildMatcher: the same 5,000-word sample of Emma and the same 1,500 lowered names and aliases.

    /usr/bin/python3 bench/scanner/ahocorasick_bench.py [CHAPTERS_DIR]

Run scanner_bench first (it writes sample-5000.txt). CHAPTERS_DIR defaults to
$TMPDIR/tlw-corpus-bench/chapters/emma. Debian's python3-ahocorasick is installed for /usr/bin/python3.
"""
import json
import os
import sys
import timeit

import ahocorasick

folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.environ.get("TMPDIR") or "/tmp", "tlw-corpus-bench", "chapters", "emma")
text = open(os.path.join(folder, "sample-5000.txt"), encoding="utf-8").read().lower()
terms = []
for entity in json.load(open(os.path.join(folder, "bible.json"), encoding="utf-8")):
    terms.append(entity["name"].lower())
    terms.extend(a.strip().lower() for a in entity["aliases"] if a.strip())


def build():
    a = ahocorasick.Automaton()
    for i, t in enumerate(terms):
        if t not in a:
            a.add_word(t, i)
    a.make_automaton()
    return a


automaton = build()


def best(f, number):
    return min(timeit.repeat(f, number=number, repeat=7)) / number * 1000


print(f"{len(terms)} terms, {len(text)} characters")
print(f"build:           {best(build, 20):.3f} ms")
print(f"iter:            {best(lambda: sum(1 for _ in automaton.iter(text)), 200):.3f} ms")
print(f"iter_long:       {best(lambda: sum(1 for _ in automaton.iter_long(text)), 200):.3f} ms")
print(f"build + iter:    {best(lambda: sum(1 for _ in build().iter(text)), 20):.3f} ms")
print(f"matches: iter {sum(1 for _ in automaton.iter(text))}, iter_long {sum(1 for _ in automaton.iter_long(text))}")
