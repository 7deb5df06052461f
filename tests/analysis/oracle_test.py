#!/usr/bin/env python3
"""The analyses against plain Python references (reference.py).

    oracle_test.py ANALYSIS_PROBE readability   every grade, total and preview over generated prose,
                                                compared to the last bit
    oracle_test.py ANALYSIS_PROBE paragraphs    word counts, mean, spread (statistics.pstdev) and
                                                variation over generated paragraphs
    oracle_test.py ANALYSIS_PROBE dictionary    the embedded syllable dictionary: its size and spread
                                                of counts, its rows against the lexicon it was made
                                                from (festlex-cmu) apart from the overrides, and the
                                                fallback rule on words outside it
"""
import json
import random
import re
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import reference  # noqa: E402

probe, mode = sys.argv[1], sys.argv[2]
LEXICON = Path('/usr/share/festival/dicts/cmu/cmudict-0.4.out')
OVERRIDES = {'every': 2, 'carcinogenicity': 7}


def run(kind, items):
    out = subprocess.run([probe, kind], input=json.dumps(items), check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


def prose(rng):
    vocabulary = ('the of and a to in was she he it her that had with for not be at on as but by all which '
                  'could said been were one evening letter carriage cousin family business quietly created '
                  'studied idea area lion table people incredibly gardening internationalization every male '
                  'whole clothes science Mr Mrs Dr St no sat I J U.S e.g a.m. café naïve Ünter déjà 1815 9.30 '
                  "don't o'clock 'tis rhythm strengths tree agreed wanted loved little axe bye syzygy").split()
    out = []
    for _ in range(rng.randrange(1, 200)):
        w = rng.choice(vocabulary)
        if rng.random() < 0.2:
            w = w.capitalize()
        out.append(w)
        out.append(rng.choice([' '] * 8 + ['. ', '! ', '? ', '... ', ', ', '.” ', '!’ ', ' — ', '\n\n', '. “', '.']))
    return ''.join(out)


def check_readability():
    rng = random.Random(35)
    texts = [prose(rng) for _ in range(400)] + ['', '   ', '— — —', 'Go.', 'A a I i']
    faults = []
    for text, ours in zip(texts, run('readability', texts)):
        expected = reference.readability(text)
        if ours != expected:
            faults.append(f'{text!r}:\n  ours     {json.dumps(ours)}\n  expected {json.dumps(expected)}')
    print(f'readability: {len(texts)} texts')
    return faults


def check_paragraphs():
    rng = random.Random(103)
    texts = []
    for _ in range(300):
        blocks = []
        for _ in range(rng.randrange(0, 12)):
            n = rng.choice([0, 1, 5, 10, 11, 12, 20, 23, 30, rng.randrange(1, 80)])
            blocks.append(' '.join(rng.choice(['word', 'é', "it's", '*', '—']) for _ in range(n)))
        texts.append(rng.choice(['\n\n', '\r\n\r\n', '\n\n\n']).join(blocks))
    faults = []
    for text, ours in zip(texts, run('paragraphs', texts)):
        counts, avg, sd, cv = reference.paragraph_stats(text)
        got = ([p['word_count'] for p in ours['paragraphs']], ours['avg_length'], ours['std_dev'], ours['variation_pct'])
        if got != (counts, avg, sd, cv):
            faults.append(f'{text!r}: ours {got}, expected {(counts, avg, sd, cv)}')
    print(f'paragraphs: {len(texts)} texts')
    return faults


def lexicon():
    counts = {}
    entry = re.compile(r'^\("([a-z]+)" \S+ \((.*)\)\)$')
    for line in LEXICON.read_text(encoding='latin-1').splitlines():
        m = entry.match(line)
        if m:
            counts.setdefault(m.group(1), m.group(2).count('(('))
    return counts


def check_dictionary():
    faults = []
    table = reference.DICTIONARY
    spread = {n: sum(1 for c in table.values() if c == n) for n in range(1, 9)}
    if len(table) != 7596 or spread != {1: 1499, 2: 1501, 3: 1500, 4: 1500, 5: 1269, 6: 283, 7: 40, 8: 4}:
        faults.append(f'dictionary of {len(table)} words spread as {spread}')
    if any(not re.fullmatch(r'[a-z]{2,20}', w) for w in table):
        faults.append('a key that is not 2 to 20 lower-case ASCII letters')
    words = sorted(table)
    ours = dict(zip(words, run('syllables', words)))
    faults += [f'{w}: program {ours[w]}, table {table[w]}' for w in words if ours[w] != table[w]]
    if not LEXICON.exists():
        faults.append(f'{LEXICON} is missing (Debian package festlex-cmu, scripts/install-deps.sh)')
    else:
        lex = lexicon()
        for w in words:
            wanted = OVERRIDES.get(w, lex.get(w))
            if table[w] != wanted:
                faults.append(f'{w}: table {table[w]}, lexicon {lex.get(w)}')
    # Outside the dictionary, the fallback rule; capitals, edge punctuation and digits as the rule says.
    outside = ['rhythm', 'axe', 'tree', 'agreed', 'wanted', 'loved', 'little', 'syzygy', 'Bye', "'tis'", '1815',
               "quixotically", 'café', 'naïve', 'Zzz', '...', 'strengths']
    outside = [w for w in outside if w.lower().strip("'.") not in table]
    for w, n in zip(outside, run('syllables', outside)):
        if n != reference.count_syllables(w):
            faults.append(f'{w}: program {n}, reference {reference.count_syllables(w)}')
    print(f'dictionary: {len(words)} words, {len(outside)} outside')
    return faults


faults = {'readability': check_readability, 'paragraphs': check_paragraphs, 'dictionary': check_dictionary}[mode]()
for f in faults[:20]:
    print(f)
if faults:
    print(f'{len(faults)} faults')
    sys.exit(1)
