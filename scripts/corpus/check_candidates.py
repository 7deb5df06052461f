#!/usr/bin/env python3
"""Entity candidates over a whole novel against an independent count of a few named characters.

    check_candidates.py TLW_CMD CHAPTERS_DIR WORK_DIR [NOVEL]

A project of the novel's chapter documents (written by tests/fixtures/ydoc/corpus-chapters.mjs,
NOVEL defaults to emma) with an empty story bible; detect_entities must propose the characters
below, each with the count found here with Python's re: its whole-word occurrences (a final 's or
’s included) that stand mid-sentence on their own, or as a later word of a run of capitalised words
that opens a sentence (whose first word is taken for a sentence opener and dropped).
"""
import json
import os
import re
import subprocess
import sys

tlw_cmd, chapters_dir, work = sys.argv[1:4]
novel = sys.argv[4] if len(sys.argv) > 4 else "emma"
NAMES = ["Knightley", "Woodhouse", "Weston", "Elton", "Harriet", "Churchill", "Fairfax", "Bates"]

WORD = r"(?:[^\W_]|['’])"
# A run: capitalised words joined by single spaces, not begun inside a word.
RUN = re.compile(rf"(?<![^\W\d_])(?<![^\W_]')[A-Z]{WORD}*(?: [A-Z]{WORD}*)*")
MARKS = ".!?:—"


def opens_sentence(text, start):
    i = start - 1
    while i >= 0:
        if text[i] in MARKS:
            return True
        if text[i].isalnum() or text[i].isnumeric():
            return False
        i -= 1
    return True


def normal(word):
    word = word.replace("’", "'").replace("‘", "'")
    return word[:-2] if word.endswith(("'s", "'S")) else word


def counts(text):
    found = {}
    for run in RUN.finditer(text):
        words = run.group(0).split(" ")
        if opens_sentence(text, run.start()):
            picked = words[1:]
        elif len(words) == 1:
            picked = words
        else:
            picked = [" ".join(words)]
        for w in picked:
            found[normal(w)] = found.get(normal(w), 0) + 1
    return found


folder = os.path.join(chapters_dir, novel)
names = sorted(f[:-4] for f in os.listdir(folder) if f.endswith(".bin"))
expected = {}
for name in names:
    for word, n in counts(open(os.path.join(folder, name + ".txt"), encoding="utf-8").read()).items():
        expected[word] = expected.get(word, 0) + n

p = subprocess.Popen([tlw_cmd], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, cwd=work)


def cmd(name, **args):
    p.stdin.write(json.dumps({"cmd": name, "args": args}) + "\n")
    p.stdin.flush()
    answer = json.loads(p.stdout.readline())
    if "err" in answer:
        raise SystemExit(f"{name}: {answer['err']}")
    return answer["ok"]


cmd("open_project", filepath=os.path.join(work, novel + "-candidates.tlw"))
for name in names:
    chapter_id = cmd("add_chapter", title=name)
    cmd("update_chapter_content", id=chapter_id, content=list(open(os.path.join(folder, name + ".bin"), "rb").read()))
proposed = {c["text"]: c["count"] for c in cmd("detect_entities", minCount=3)}
cmd("close_project")
p.stdin.close()
p.wait()

faults = []
for name in NAMES:
    if proposed.get(name) != expected.get(name):
        faults.append(f"{name}: detect_entities {proposed.get(name)}, reference {expected.get(name)}")
print(f"  {novel}: {len(proposed)} candidates; " + ", ".join(f"{n} {proposed.get(n)}" for n in NAMES))
for f in faults:
    print("FAULT", f)
sys.exit(1 if faults else 0)
