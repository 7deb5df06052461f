#!/usr/bin/env python3
"""The Python references of word frequency and similar phrasing (tests/analysis/word_reference.py) on
a novel's chapter texts, to set beside word_analyses_bench on the same novel (target: the commands at
least 20 times faster).

    python3 bench/analysis/word_reference_bench.py [CHAPTERS_DIR]

CHAPTERS_DIR holds the novel's NN.txt chapter texts (the benchmarks write them on first use); default
$TMPDIR/tlw-corpus-bench/chapters/emma. Each figure is the best of 3 runs (1 for similar phrasing).
"""
import os
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / 'tests' / 'analysis'))
import word_reference  # noqa: E402

folder = Path(sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.environ.get('TMPDIR') or '/tmp', 'tlw-corpus-bench', 'chapters', 'emma'))
book = [(i + 1, p.stem, p.read_text(encoding='utf-8')) for i, p in enumerate(sorted(folder.glob('[0-9]*.txt')))]


def best(runs, f):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        answer = f()
        times.append(time.perf_counter() - start)
    return min(times), answer


for label, runs, f in (
        ('word_frequency', 3, lambda: word_reference.word_frequency(book)),
        ('word_frequency window 500 min 3', 3, lambda: word_reference.word_frequency(book, 4, 3, 500)),
        ('find_similar_phrases', 1, lambda: word_reference.find_similar_phrases(book, stats=stats))):
    stats = {}
    elapsed, answer = best(runs, f)
    extra = f', {stats}' if stats else ''
    print(f'{folder.name} {label}: {len(answer)} records, reference {elapsed * 1000:.0f} ms{extra}')
