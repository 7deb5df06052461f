#!/usr/bin/env python3
"""The Python reference of the readability rules (tests/analysis/reference.py) on a novel's chapter
texts, to set beside analysis_bench's readability_analysis on the same novel (target: the command at
least 20 times faster).

    python3 bench/analysis/readability_reference_bench.py [CHAPTERS_DIR]

CHAPTERS_DIR holds the novel's NN.txt chapter texts (analysis_bench writes them on first use);
default $TMPDIR/tlw-corpus-bench/chapters/emma.
"""
import os
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / 'tests' / 'analysis'))
import reference  # noqa: E402

folder = Path(sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.environ.get('TMPDIR') or '/tmp', 'tlw-corpus-bench', 'chapters', 'emma'))
texts = [p.read_text(encoding='utf-8') for p in sorted(folder.glob('[0-9]*.txt'))]
best = None
for _ in range(3):
    start = time.perf_counter()
    sentences = sum(reference.readability(t)['total_sentences'] for t in texts)
    elapsed = time.perf_counter() - start
    best = elapsed if best is None else min(best, elapsed)
print(f'{folder.name}: {len(texts)} chapters, {sentences} sentences, reference {best * 1000:.0f} ms (best of 3)')
