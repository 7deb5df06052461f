#!/usr/bin/env python3
"""Word frequency with clusters and similar phrasing against the plain Python references
(word_reference.py), over generated prose.

    word_oracle_test.py ANALYSIS_PROBE word_frequency    books of generated chapters, several option
                                                         sets, windows and minimums of 0 included
    word_oracle_test.py ANALYSIS_PROBE similar_phrases   books of near-repeated sentences, long ones
                                                         (around 200 words) among them
"""
import json
import random
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import word_reference  # noqa: E402

probe, mode = sys.argv[1], sys.argv[2]

VOCABULARY = ('the of and a to in was she he it her that had with for not be at on as but lantern harbour '
              'evening letter carriage cousin quietly café naïve İstanbul ΣΟΦΟΣ Straße 1984 1815 '
              "don't don’t 'hello' o'clock 'tis ' '' — Élise Œuvre").split()


def run(items):
    out = subprocess.run([probe, mode], input=json.dumps(items), check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


def chapter(rng):
    out = []
    for _ in range(rng.randrange(0, 300)):
        w = rng.choice(VOCABULARY)
        out.append(w.capitalize() if rng.random() < 0.15 else w)
        out.append(rng.choice([' '] * 10 + ['. ', ', ', '\n\n', '—', '“', '” ', '!', '  ', '\u00a0']))
    return ''.join(out)


def check_word_frequency():
    rng = random.Random(36)
    items, books = [], []
    for _ in range(150):
        texts = [chapter(rng) for _ in range(rng.randrange(0, 4))]
        options = {'min_length': rng.choice([0, 1, 3, 4, 6]), 'min_count': rng.choice([0, 1, 2, 3, 5]),
                   'window': rng.choice([None, None, 0, 1, 2, 5, 20, 500])}
        items.append(dict(options, texts=texts))
        books.append([(i + 1, f'C{i + 1}', t) for i, t in enumerate(texts)])
    faults = []
    for n, (item, book, ours) in enumerate(zip(items, books, run(items))):
        expected = word_reference.word_frequency(book, item['min_length'], item['min_count'], item['window'])
        faults += word_reference.word_frequency_faults(ours, expected, f'book {n}')
    print(f'word_frequency: {len(items)} books')
    return faults


TEMPLATES = [
    'The lantern swung over the harbour while the evening tide came in',
    'She folded the letter twice and placed it beside the silver candlestick',
    'Nobody in the village remembered when the carriage had last come along the road',
    'He said that the weather would turn before the harvest was gathered',
    'Her cousin had written of nothing but the assembly rooms and the officers',
]
FILLER = ('quietly softly always never river garden window morning brother sister promise '
          "wonder don’t don't café naïve 1815 Élise été çà").split()
# Long sentences: the same words, some moved, so that pairs of them are compared and kept, with the
# subsequence (at most 200 words) or the set overlap (above) as their order term.
LONG = [f'w{k}' for k in range(240)]


def sentence(rng):
    words = rng.choice(TEMPLATES).split()
    for _ in range(rng.randrange(0, 5)):
        k = rng.randrange(len(words) + 1)
        action = rng.random()
        if action < 0.4 and words:
            words[min(k, len(words) - 1)] = rng.choice(FILLER)
        elif action < 0.7:
            words.insert(k, rng.choice(FILLER))
        elif words:
            del words[min(k, len(words) - 1)]
    if rng.random() < 0.08:
        words = LONG[:rng.choice([150, 199, 200, 201, 230])]
        for _ in range(rng.randrange(0, 40)):
            i, j = rng.randrange(len(words)), rng.randrange(len(words))
            words[i], words[j] = words[j], words[i]
    if rng.random() < 0.3:
        words = [w.upper() if rng.random() < 0.3 else w for w in words]
    text = ' '.join(words) or 'Oh'
    return text[0].upper() + text[1:] + rng.choice(['.', '!', '?', '.”'])


def check_similar_phrases():
    rng = random.Random(108)
    items, books = [], []
    for _ in range(60):
        texts = [' '.join(sentence(rng) for _ in range(rng.randrange(0, 40))) for _ in range(rng.randrange(0, 4))]
        options = {'min_words': rng.choice([0, 3, 5, 8]), 'min_similarity': rng.choice([0.0, 0.3, 0.6, 0.8, 1.0, 1.2])}
        items.append(dict(options, texts=texts))
        books.append([(i + 1, f'C{i + 1}', t) for i, t in enumerate(texts)])
    faults = []
    groups = 0
    for n, (item, book, ours) in enumerate(zip(items, books, run(items))):
        expected = word_reference.find_similar_phrases(book, item['min_words'], item['min_similarity'])
        groups += len(expected)
        faults += word_reference.similar_phrases_faults(ours, expected, f'book {n}')
    print(f'similar_phrases: {len(items)} books, {groups} groups')
    return faults


faults = {'word_frequency': check_word_frequency, 'similar_phrases': check_similar_phrases}[mode]()
for f in faults[:20]:
    print(f)
if faults:
    print(f'{len(faults)} faults')
    sys.exit(1)
