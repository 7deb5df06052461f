#!/usr/bin/env python3
"""The scanner's lowering and matcher against Python's own.

    oracle_test.py SCANNER_PROBE lower   every code point's full lower case against str.lower
    oracle_test.py SCANNER_PROBE match   the matcher's matches (before the whole-word test) over
                                         generated prose against re with the escaped terms as one
                                         alternation, longest first
"""
import json
import random
import re
import subprocess
import sys
import unicodedata

probe, mode = sys.argv[1], sys.argv[2]

# Code points where the lower case of Python's Unicode version differs from ICU's because the two
# versions differ; anything else that differs is a fault. Python 3.11 (Unicode 14.0) and ICU 72
# (Unicode 15.0) agree on every code point: Unicode 15.0 added no case mappings.
KNOWN_DIFFERENCES = {}


def check_lower():
    ours = {}
    out = subprocess.run([probe, "lower"], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        code, *lowered = line.split()
        ours[int(code, 16)] = "".join(chr(int(x, 16)) for x in lowered)
    faults = []
    for cp in range(0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        c = chr(cp)
        expected = c.lower()
        got = ours.get(cp, c)
        if got != expected and cp not in KNOWN_DIFFERENCES:
            faults.append(f"U+{cp:04X}: ours {got!r}, Python {expected!r}")
    print(f"lower: {len(ours)} code points change (Python's Unicode {unicodedata.unidata_version})")
    return faults


def prose(rng, names):
    filler = ("the of and a to in was she he it her that had with for not be at on as but by all "
              "which could said been were one they from very what evening letter carriage cousin "
              "aunt don't o'clock — … 1815 café naïve Straße").split()
    words = []
    for _ in range(rng.randrange(20, 300)):
        w = rng.choice(names) if rng.random() < 0.3 else rng.choice(filler)
        r = rng.random()
        if r < 0.15:
            w = w.upper()
        elif r < 0.3:
            w = w.capitalize()
        elif r < 0.35:
            w = w + rng.choice(["'s", "s", "’s", "son", "a"])
        words.append(w)
        words.append(rng.choice([" ", " ", " ", ", ", ". ", "\n\n", "—", "-"]))
    return "".join(words)


def check_match():
    rng = random.Random(1815)
    given = ["Anna", "Ann", "Anna Karel", "Bob", "Bobby", "Jon", "Jon Snow", "Mary", "Mary Ann",
             "Harbour", "Harbour Master", "Σοφία", "ΟΔΥΣΣΕΥΣ", "Élise", "İlkay", "O'Hara", "a", "an",
             "St. Clair", "Le Mans"]
    cases = []
    for _ in range(300):
        terms = rng.sample(given, rng.randrange(1, 12))
        if rng.random() < 0.3:
            terms.append(rng.choice(terms).upper())  # equal after lowering
        cases.append({"terms": terms, "text": prose(rng, given)})
    got = json.loads(subprocess.run([probe, "match"], input=json.dumps(cases), check=True,
                                    capture_output=True, text=True).stdout)
    faults = []
    matches = 0
    for case, found in zip(cases, got):
        lowered_terms = [t.lower() for t in case["terms"]]
        first = {}
        for i, t in enumerate(lowered_terms):
            first.setdefault(t, i)
        pattern = "|".join(re.escape(t) for t in sorted(set(lowered_terms), key=len, reverse=True))
        expected = [[first[m.group(0)], m.start(), m.end()] for m in re.finditer(pattern, case["text"].lower())]
        matches += len(expected)
        if found != expected:
            faults.append(f"terms {case['terms']}: ours {found[:5]}..., re {expected[:5]}...")
    print(f"match: {len(cases)} texts, {matches} matches")
    return faults


faults = check_lower() if mode == "lower" else check_match()
for f in faults[:20]:
    print(f)
sys.exit(1 if faults else 0)
