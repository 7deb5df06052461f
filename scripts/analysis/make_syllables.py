#!/usr/bin/env python3
"""Writes src/analysis/syllables.txt, the syllable dictionary of the readability analysis.

Counts come from Debian's festlex-cmu (its lexicon marks every syllable; licence notice in
src/analysis/syllables.LICENSE), except for the rows in OVERRIDES. Words are lower-case ASCII of 2 to
20 letters whose festlex entries agree on one count from 1 to 8. Of those, each count keeps a fixed
number of words (QUOTA): the REQUIRED rows first, then the words most frequent in the corpus novels
given as arguments (plain-text files), then the shortest, then alphabetical order.

    python3 scripts/analysis/make_syllables.py ../shared/corpus/austen/*.txt

Output: one "word count" line per entry, sorted by word (the program looks words up by binary search).
"""
import collections
import re
import sys
from pathlib import Path

LEXICON = Path('/usr/share/festival/dicts/cmu/cmudict-0.4.out')
OUT = Path(__file__).resolve().parents[2] / 'src' / 'analysis' / 'syllables.txt'
QUOTA = {1: 1499, 2: 1501, 3: 1500, 4: 1500, 5: 1269, 6: 283, 7: 40, 8: 4}
# Where the lexicon's count is not the one wanted, or the word is missing from it.
OVERRIDES = {'every': 2, 'carcinogenicity': 7}
# Rows that must be present with these counts.
REQUIRED = {
    'male': 1, 'whole': 1, 'clothes': 1, 'every': 2, 'business': 2, 'being': 2, 'quiet': 2,
    'science': 2, 'create': 2, 'studied': 2, 'lion': 2, 'cafe': 2, 'created': 3, 'idea': 3,
    'area': 3, 'video': 3, 'radio': 3, 'coagulation': 5, 'epidemiological': 8, 'the': 1,
    'table': 2, 'people': 2, 'family': 3, 'gardening': 3, 'incredibly': 4,
    'carcinogenicity': 7, 'internationalization': 8,
}
WORD = re.compile(r'^[a-z]{2,20}$')
ENTRY = re.compile(r'^\("([^"]*)" \S+ \((.*)\)\)$')


def lexicon_counts():
    """Word -> count for words whose entries agree; words with disagreeing entries map to None."""
    counts = {}
    for line in LEXICON.read_text(encoding='latin-1').splitlines():
        m = ENTRY.match(line)
        if not m or not WORD.match(m.group(1)):
            continue
        n = m.group(2).count('((')  # one "((phones) stress)" group per syllable
        word = m.group(1)
        counts[word] = n if counts.get(word, n) == n else None
    return {w: n for w, n in counts.items() if n is not None}


def main():
    counts = lexicon_counts()
    for word, n in REQUIRED.items():
        have = OVERRIDES.get(word, counts.get(word))
        if have != n:
            sys.exit(f'{word}: lexicon gives {counts.get(word)}, wanted {n}; add it to OVERRIDES')
    counts.update(OVERRIDES)

    freq = collections.Counter()
    for name in sys.argv[1:]:
        freq.update(re.findall(r'[a-z]+', Path(name).read_text(encoding='utf-8').lower()))

    chosen = {}
    for n, quota in QUOTA.items():
        words = [w for w, c in counts.items() if c == n]
        words.sort(key=lambda w: (w not in REQUIRED, -freq[w], len(w), w))
        if len(words) < quota:
            sys.exit(f'only {len(words)} words of {n} syllables')
        chosen.update((w, n) for w in words[:quota])

    OUT.write_text(''.join(f'{w} {chosen[w]}\n' for w in sorted(chosen)), encoding='ascii')
    print(f'{len(chosen)} words written to {OUT}')


if __name__ == '__main__':
    main()
