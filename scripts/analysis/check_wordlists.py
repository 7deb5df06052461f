#!/usr/bin/env python3
"""Recounts the word lists compiled into the weak-word and adverb analyses, as the program holds them
(analysis_probe wordlists), against the figures they were taken with.

    check_wordlists.py ANALYSIS_PROBE

Speech verbs: 1,107 distinct lower-case ASCII words, among them every verb form of the redundancy
table. -ly exceptions: 61 distinct words ending in "ly". Non-manner words: 75 distinct. Manner adverbs
(the adverb table of the word-type tags): 363 entries, 362 distinct; 43 of them also non-manner; of
those not ending in "ly", only "somewhat" is not non-manner. Redundancy table: 11 rows, no verb form in
two rows; of its adverbs exactly breathlessly, contemptuously, derisively, dully, hesitantly,
hurriedly, monotonously, scornfully, sorrowfully, uncertainly and unhappily are not manner adverbs.
Weak words: 33 distinct entries. Prints each figure; exits 1 on any difference.
"""
import json
import re
import subprocess
import sys

lists = json.loads(subprocess.run([sys.argv[1], 'wordlists'], check=True, capture_output=True, text=True).stdout)
speech, manner = lists['speech_verbs'], lists['manner_adverbs']
ly, non_manner, rows, weak = lists['ly_exceptions'], lists['non_manner'], lists['redundancy'], lists['weak_words']
faults = []


def expect(label, got, wanted):
    print(f'{label}: {got}')
    if got != wanted:
        faults.append(f'{label}: {got}, expected {wanted}')


def ascii_words(label, words):
    bad = [w for w in words if not re.fullmatch('[a-z]+', w)]
    if bad:
        faults.append(f'{label}: not lower-case ASCII words: {bad[:5]}')


for label, words in (('speech verbs', speech), ('-ly exceptions', ly), ('non-manner words', non_manner),
                     ('manner adverbs', manner)):
    ascii_words(label, words)
expect('speech verbs', (len(speech), len(set(speech))), (1107, 1107))
expect('-ly exceptions', (len(ly), len(set(ly))), (61, 61))
expect('-ly exceptions not ending in "ly"', [w for w in ly if not w.endswith('ly')], [])
expect('non-manner words', (len(non_manner), len(set(non_manner))), (75, 75))
expect('manner adverbs', (len(manner), len(set(manner))), (363, 362))
expect('manner adverbs also non-manner', len(set(manner) & set(non_manner)), 43)
expect('manner adverbs without "ly" that count',
       sorted(w for w in set(manner) - set(non_manner) if not w.endswith('ly')), ['somewhat'])
expect('redundancy rows', len(rows), 11)
verbs = [v for row in rows for v in row[0]]
expect('verb forms in two rows', sorted({v for v in verbs if verbs.count(v) > 1}), [])
expect('verb forms not speech verbs', sorted(set(verbs) - set(speech)), [])
expect('redundant adverbs not manner adverbs', sorted({a for row in rows for a in row[1]} - set(manner)),
       ['breathlessly', 'contemptuously', 'derisively', 'dully', 'hesitantly', 'hurriedly', 'monotonously',
        'scornfully', 'sorrowfully', 'uncertainly', 'unhappily'])
expect('weak words', (len(weak), len(set(weak))), (33, 33))
for f in faults:
    print('FAULT', f)
sys.exit(1 if faults else 0)
