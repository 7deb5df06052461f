#!/usr/bin/env python3
"""Readability, paragraph statistics, word frequency and similar phrasing over whole novels against the
plain Python references.

    check_analysis.py TLW_CMD CHAPTERS_DIR WORK_DIR

For each novel of CHAPTERS_DIR (written by tests/fixtures/ydoc/corpus-chapters.mjs) a project is made
of its chapter documents. readability_analysis must agree with the reference of
tests/analysis/reference.py (the sentence splitter written from the rules) to the last bit of every
grade, total and preview, the manuscript grade coming from the totals; paragraph_length_analysis
must give the reference's word counts, and its mean, spread and variation must agree with
statistics.pstdev. word_frequency (the defaults, and window 500 with minimum 3) and
find_similar_phrases (the defaults) must agree with tests/analysis/word_reference.py, words and groups
that tie on every sort key compared as sets; the similar-phrasing references, the slow part, run two
novels at a time beside the commands. Its Python reference takes about a minute a novel, so CI compares
it on the two shortest novels; TLW_CORPUS_FULL=1 compares all six.
"""
import multiprocessing
import json
import os
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / 'tests' / 'analysis'))
import reference  # noqa: E402
import word_reference  # noqa: E402

tlw_cmd, chapters_dir, work = sys.argv[1:4]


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


def make_project(cmd, folder, path):
    """Opens a new project at `path` holding the novel's chapters; answers [(id, title, text)]."""
    cmd("open_project", filepath=path)
    chapters = []
    for name in sorted(f[:-4] for f in os.listdir(folder) if f.endswith(".bin")):
        chapter_id = cmd("add_chapter", title=name)
        cmd("update_chapter_content", id=chapter_id, content=list(Path(folder, name + ".bin").read_bytes()))
        chapters.append((chapter_id, name, Path(folder, name + ".txt").read_text(encoding="utf-8")))
    return chapters


SIMILAR_QUICK = {"northanger-abbey", "persuasion"}


def similar_reference(book):
    return word_reference.find_similar_phrases(book)


def main():
    faults = []
    pool = multiprocessing.Pool(2)
    similar = []  # (novel, the command's answer, the reference's answer to come)
    for novel in sorted(os.listdir(chapters_dir)):
        cmd = Cmd()
        chapters = make_project(cmd, os.path.join(chapters_dir, novel), os.path.join(work, novel + ".tlw"))
        if os.environ.get("TLW_CORPUS_FULL") or novel in SIMILAR_QUICK:
            similar.append((novel, cmd("find_similar_phrases"), pool.apply_async(similar_reference, (chapters,))))

        book = cmd("readability_analysis")
        totals = [0, 0, 0]
        for got, (chapter_id, title, text) in zip(book["chapters"], chapters):
            want = reference.readability(text)
            want.update(chapter_id=chapter_id, chapter_title=title)
            if got != want:
                faults.append(f"{novel} {title}: readability differs")
            totals = [totals[0] + want["total_words"], totals[1] + want["total_sentences"],
                      totals[2] + want["total_syllables"]]
        want_book = [reference.manuscript_grade(*totals), *totals]
        got_book = [book["manuscript_grade"], book["manuscript_words"], book["manuscript_sentences"],
                    book["manuscript_syllables"]]
        if got_book != want_book or len(book["chapters"]) != len(chapters):
            faults.append(f"{novel}: manuscript {got_book}, reference {want_book}")

        paragraphs = cmd("paragraph_length_analysis")["chapters"]
        for got, (_, title, text) in zip(paragraphs, chapters):
            counts, avg, sd, cv = reference.paragraph_stats(text)
            if ([p["word_count"] for p in got["paragraphs"]], got["avg_length"], got["std_dev"],
                    got["variation_pct"]) != (counts, avg, sd, cv):
                faults.append(f"{novel} {title}: paragraph statistics differ")

        for options in ({}, {"minLength": 4, "minCount": 3, "windowSize": 500}):
            ours = cmd("word_frequency", **options)
            expected = word_reference.word_frequency(chapters, options.get("minLength", 4), options.get("minCount", 2),
                                                     options.get("windowSize"))
            faults += word_reference.word_frequency_faults(ours, expected, f"{novel} word_frequency {options}")
            print(f"  {novel}: word_frequency {options}: {len(ours)} words, "
                  f"{sum(len(w['clusters']) for w in ours)} clusters")
        cmd("close_project")
        cmd.close()
        print(f"  {novel}: {len(chapters)} chapters, grade {book['manuscript_grade']} over "
              f"{book['manuscript_sentences']} sentences")

    for novel, ours, expected in similar:
        faults += word_reference.similar_phrases_faults(ours, expected.get(), f"{novel} find_similar_phrases")
        print(f"  {novel}: find_similar_phrases: {len(ours)} groups")
    pool.close()
    for f in faults[:30]:
        print("FAULT", f)
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
