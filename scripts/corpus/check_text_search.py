#!/usr/bin/env python3
"""Text-search match counts over whole novels against ripgrep's.

    check_text_search.py SEARCH_PROBE CHAPTERS_DIR

For each chapter's plain text (NN.txt, written by tests/fixtures/ydoc/corpus-chapters.mjs) the
number of matches of each query, as the text search counts them (search_probe), must equal
ripgrep's --count-matches with the same pattern: the literal text, or the expression, between word
boundaries for whole words and tags. No query crosses a line, since ripgrep counts within lines.
"""
import os
import subprocess
import sys

probe, chapters_dir = sys.argv[1:3]
RG = "rg"

# (query, search flags, ripgrep arguments; None: the expansion between boundaries, ignoring case)
CASES = [
    ("the", "-", ["-i", "-F", "the"]),
    ("emma", "-", ["-i", "-F", "emma"]),
    ("mr. knightley", "-", ["-i", "-F", "mr. knightley"]),
    ("e", "-", ["-i", "-F", "e"]),
    ("Emma", "c", ["-F", "Emma"]),
    ("I", "c", ["-F", "I"]),
    ("the", "w", ["-i", r"\b(?:the)\b"]),
    ("a", "w", ["-i", r"\b(?:a)\b"]),
    ("Harriet", "wc", [r"\b(?:Harriet)\b"]),
    ("I", "wc", [r"\b(?:I)\b"]),
    ("colou?r", "r", ["-i", "colou?r"]),
    (r"[A-Z][a-z]+ly", "rc", ["[A-Z][a-z]+ly"]),
    (r"(Mr|Mrs|Miss)\. ?[A-Z][a-z]+", "rc", [r"(Mr|Mrs|Miss)\. ?[A-Z][a-z]+"]),
    (r"walk(ed|ing|s)?", "r", ["-i", "walk(ed|ing|s)?"]),
    (r"[0-9]+", "r", ["[0-9]+"]),
    (r"[aeiou]{3,}", "r", ["-i", "[aeiou]{3,}"]),
    (r"(she|he) (said|cried)", "rw", ["-i", r"\b(?:(she|he) (said|cried))\b"]),
    ("{adj} (?:hair|eyes|face)", "-", None),
    ("{adv}", "-", None),
    ("{verb}", "-", None),
]


def probe_counts(query, flags, files):
    out = subprocess.run([probe, "count", query, flags, *files], capture_output=True, text=True, check=True)
    return [int(line) for line in out.stdout.split()]


def rg_counts(args, files):
    out = subprocess.run([RG, "--no-config", "-j1", "--count-matches", "--with-filename", "--include-zero",
                          *args, *files], capture_output=True, text=True)
    if out.returncode not in (0, 1):
        raise SystemExit(f"ripgrep failed on {args}: {out.stderr}")
    counts = dict(line.rsplit(":", 1) for line in out.stdout.splitlines())
    return [int(counts[f]) for f in files]


def expanded(query):
    return subprocess.run([probe, "expand", query], capture_output=True, text=True, check=True).stdout.rstrip("\n")


failures = 0
for novel in sorted(os.listdir(chapters_dir)):
    folder = os.path.join(chapters_dir, novel)
    files = sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".txt"))
    totals = []
    for query, flags, args in CASES:
        if args is None:
            args = ["-i", r"\b(?:" + expanded(query) + r")\b"]
        ours, theirs = probe_counts(query, flags, files), rg_counts(args, files)
        for f, a, b in zip(files, ours, theirs):
            if a != b:
                print(f"  {novel}/{os.path.basename(f)} {query!r} [{flags}]: search {a}, ripgrep {b}")
                failures += 1
        totals.append(f"{query.split(' ')[0]}={sum(ours)}")
    print(f"{novel}: {len(files)} chapters; " + " ".join(totals))
if failures:
    raise SystemExit(f"{failures} difference(s) from ripgrep")
