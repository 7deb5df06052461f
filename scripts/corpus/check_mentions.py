#!/usr/bin/env python3
"""Entity mentions over whole novels against an independent reading of the scanning rules.

    check_mentions.py TLW_CMD CHAPTERS_DIR WORK_DIR

For each novel of CHAPTERS_DIR (written by tests/fixtures/ydoc/corpus-chapters.mjs) a project is
made: its chapter documents stored through tlw-cmd, its story bible written into the file in one
transaction (1,500 commands, each committing by itself, would take most of the run), every 25th
entity hidden. Then
scan_all_chapters must give, per chapter, the counts of a reference scan written here with Python's
str.lower and re (terms longest first as one alternation, equal terms to the first in the list, the
whole-word test on the text), and scan_text on each chapter's text must give the reference's
matches with their contexts.
"""
import json
import os
import re
import sqlite3
import subprocess
import sys
import unicodedata

tlw_cmd, chapters_dir, work = sys.argv[1:4]

WHITE = set(chr(c) for c in [*range(0x09, 0x0E), 0x20, 0x85, 0xA0, 0x1680, *range(0x2000, 0x200B),
                             0x2028, 0x2029, 0x202F, 0x205F, 0x3000])


def joining(c):
    return c == "'" or c.isalpha() or unicodedata.category(c) in ("Nd", "Nl", "No")


def whole_word(text, start, end):
    if start > 0 and joining(text[start - 1]):
        return False
    n = len(text)
    if end >= n or not joining(text[end]):
        return True

    def ends(at):
        return at >= n or not joining(text[at])

    if text[end] in "sS" and ends(end + 1):
        return True
    return text[end] == "'" and end + 1 < n and text[end + 1] in "sS" and ends(end + 2)


def context(text, start, end, reach=150):
    n = len(text)
    begin = 0
    if start > reach:
        begin = start - reach
        for i in range(start - reach, start):
            if text[i] in WHITE:
                begin = i + 1
                break
    if end + reach >= n:
        stop = n
    else:
        stop = end + reach
        for i in range(end + reach - 1, end - 1, -1):
            if text[i] in WHITE:
                stop = i
                break
    return text[begin:stop]


def reference(text, terms):
    """terms: [(entity, term)] in list order; answers the kept mentions as (entity, start, end)."""
    lowered = text.lower()
    if len(lowered) != len(text):
        raise SystemExit("the corpus text changes length when lowered; the reference assumes it does not")
    first = {}
    for entity, term in terms:
        if term:
            first.setdefault(term.lower(), entity)
    if not first:
        return []
    pattern = re.compile("|".join(re.escape(t) for t in sorted(first, key=len, reverse=True)))
    return [(first[m.group(0)], m.start(), m.end()) for m in pattern.finditer(lowered)
            if whole_word(text, m.start(), m.end())]


class Cmd:
    def __init__(self):
        self.p = subprocess.Popen([tlw_cmd], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, cwd=work)

    def __call__(self, cmd, **args):
        self.p.stdin.write(json.dumps({"cmd": cmd, "args": args}) + "\n")
        self.p.stdin.flush()
        answer = json.loads(self.p.stdout.readline())
        if "err" in answer:
            raise SystemExit(f"{cmd}: {answer['err']}")
        return answer["ok"]

    def close(self):
        self.p.stdin.close()
        self.p.wait()


faults = []
for novel in sorted(os.listdir(chapters_dir)):
    folder = os.path.join(chapters_dir, novel)
    names = sorted(f[:-4] for f in os.listdir(folder) if f.endswith(".bin"))
    bible = json.load(open(os.path.join(folder, "bible.json"), encoding="utf-8"))
    cmd = Cmd()
    cmd("open_project", filepath=os.path.join(work, novel + ".tlw"))
    chapters = []
    for name in names:
        chapter_id = cmd("add_chapter", title=name)
        content = list(open(os.path.join(folder, name + ".bin"), "rb").read())
        cmd("update_chapter_content", id=chapter_id, content=content)
        chapters.append((chapter_id, open(os.path.join(folder, name + ".txt"), encoding="utf-8").read()))
    terms = []
    with sqlite3.connect(os.path.join(work, novel + ".tlw")) as db:
        for i, e in enumerate(bible):
            hidden = i % 25 == 24
            entity_id = db.execute("INSERT INTO entities (name, entity_type, sort_order, visible) VALUES (?, ?, ?, ?)",
                                   (e["name"], e["entity_type"], i, 0 if hidden else 1)).lastrowid
            db.executemany("INSERT INTO aliases (entity_id, alias) VALUES (?, ?)",
                           [(entity_id, a) for a in e["aliases"]])
            if not hidden:
                terms += [(entity_id, e["name"])] + [(entity_id, a.strip()) for a in e["aliases"] if a.strip()]
    names_of = {cmd_e["id"]: cmd_e["name"] for cmd_e in cmd("get_entities")}

    counted = cmd("scan_all_chapters")
    if [c["chapter_id"] for c in counted] != [c for c, _ in chapters]:
        faults.append(f"{novel}: scan_all_chapters lists other chapters")
    mentions = 0
    for record, (chapter_id, text) in zip(counted, chapters):
        expected = reference(text, terms)
        mentions += len(expected)
        per_entity = {}
        for entity, _, _ in expected:
            per_entity[entity] = per_entity.get(entity, 0) + 1
        got = {c["entity_id"]: c["count"] for c in record["entity_counts"]}
        if got != per_entity or record["total"] != len(expected):
            faults.append(f"{novel} chapter {chapter_id}: counts differ")
        matches = cmd("scan_text", text=text)
        want = [{"entity_id": e, "entity_name": names_of[e], "matched_text": text[s:t], "start": s, "end": t,
                 "context": context(text, s, t)} for e, s, t in expected]
        got_matches = [{k: m[k] for k in ("entity_id", "entity_name", "matched_text", "start", "end", "context")}
                       for m in matches]
        if got_matches != want:
            first_diff = next((i for i, (a, b) in enumerate(zip(got_matches, want)) if a != b), None)
            faults.append(f"{novel} chapter {chapter_id}: scan_text differs (at match {first_diff}, "
                          f"{len(got_matches)} against {len(want)})")
    cmd("close_project")
    cmd.close()
    print(f"  {novel}: {len(chapters)} chapters, {len(terms)} visible terms, {mentions} mentions")

for f in faults[:30]:
    print("FAULT", f)
sys.exit(1 if faults else 0)
