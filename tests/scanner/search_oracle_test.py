#!/usr/bin/env python3
"""The text search's match counts against ripgrep's on generated prose.

    search_oracle_test.py SEARCH_PROBE RG

The prose mixes plain words with accented letters (precomposed and with combining marks), letters
whose case folds beyond ASCII, digits, joiners and punctuation, in paragraphs apart by blank lines
as chapter text is. Each query is counted by search_probe and by ripgrep (one file, one thread) on
the same text; ripgrep gets the same pattern the search builds: the literal text (-F), or the
expression, between word boundaries when whole words or tags are asked for (its "\\b" counts marks
as word characters, as the search's boundary does). The patterns never cross a line, since
ripgrep counts within lines.
"""
import os
import random
import subprocess
import sys
import tempfile

probe, rg = sys.argv[1:3]

WORDS = ["the", "The", "THE", "then", "other", "café", "cafe\u0301", "CAFÉ", "Émile", "émile", "colour",
         "color", "walked", "walking", "walk", "sidewalks", "big", "bigger", "BIG", "quickly", "softly",
         "straße", "STRASSE", "ẞ", "Σίσυφος", "ΣΊΣΥΦΟΣ", "a1", "x_y", "zwj\u200dword", "42", "1816",
         "an", "and", "a", "Mr.", "Mrs.", "said", "she", "he", "ran", "door", "hair", "(aside)", "a.b",
         "axb", "naïve", "nai\u0308ve", "😀", "—", "it's", "it’s"]
PUNCT = ["", "", "", ",", ";", ":", ".", "!", "?"]


def prose(seed):
    rnd = random.Random(seed)
    paragraphs = []
    for _ in range(60):
        words = []
        for _ in range(rnd.randint(5, 80)):
            words.append(rnd.choice(WORDS) + rnd.choice(PUNCT))
        paragraphs.append(" ".join(words))
    return "\n\n".join(paragraphs)


# (query, search flags, ripgrep arguments or None for the expression between boundaries)
CASES = [
    ("the", "-", ["-i", "-F", "the"]),
    ("The", "c", ["-F", "The"]),
    ("café", "-", ["-i", "-F", "café"]),
    ("émile", "-", ["-i", "-F", "émile"]),
    ("σίσυφος", "-", ["-i", "-F", "σίσυφος"]),
    ("straße", "-", ["-i", "-F", "straße"]),
    ("a.b", "-", ["-i", "-F", "a.b"]),
    ("(aside)", "-", ["-i", "-F", "(aside)"]),
    ("the", "w", ["-i", r"\b(?:the)\b"]),
    ("cafe\u0301", "w", ["-i", "\\b(?:cafe\u0301)\\b"]),
    ("naïve", "w", ["-i", r"\b(?:naïve)\b"]),
    ("a", "wc", [r"\b(?:a)\b"]),
    ("word", "w", ["-i", r"\b(?:word)\b"]),
    ("colou?r", "r", ["-i", "colou?r"]),
    (r"[0-9]+", "r", ["-i", "[0-9]+"]),
    (r"walk(ed|ing)", "r", ["-i", "walk(ed|ing)"]),
    (r"(Mr|Mrs)\. [A-Z]", "rc", [r"(Mr|Mrs)\. [A-Z]"]),
    (r"[aeiou]{2,}", "r", ["-i", "[aeiou]{2,}"]),
    (r"it[’']s", "r", ["-i", "it[’']s"]),
    ("walk|ran", "rw", ["-i", r"\b(?:walk|ran)\b"]),
    ("{adj}", "-", None),
    ("{adv}", "-", None),
    ("{verb}", "-", None),
    ("she {verb}", "-", None),
]


def rg_count(args, path):
    out = subprocess.run([rg, "--no-config", "-j1", "--count-matches", *args, path],
                         capture_output=True, text=True)
    if out.returncode not in (0, 1):
        raise SystemExit(f"ripgrep failed on {args}: {out.stderr}")
    return int(out.stdout.strip() or 0)


def probe_count(query, flags, path):
    out = subprocess.run([probe, "count", query, flags, path], capture_output=True, text=True, check=True)
    return int(out.stdout.strip())


def expanded(query):
    return subprocess.run([probe, "expand", query], capture_output=True, text=True, check=True).stdout.rstrip("\n")


failures = 0
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "prose.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write(prose(33))
    for query, flags, args in CASES:
        if args is None:
            args = ["-i", r"\b(?:" + expanded(query) + r")\b"]
        ours, theirs = probe_count(query, flags, path), rg_count(args, path)
        if ours == 0 and query != "word":
            print(f"{query!r} [{flags}]: the prose holds no match; the case tests nothing")
            failures += 1
        if ours != theirs:
            print(f"{query!r} [{flags}]: search {ours}, ripgrep {theirs}")
            failures += 1
sys.exit(1 if failures else 0)
