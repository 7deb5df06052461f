#!/usr/bin/env python3
"""make-inputs.py OUT — the import benchmark's manuscripts: a novel-length Markdown text of 100,000
words (40 chapters of prose from a seeded generator, with italic and bold words, dialogue and
section breaks), turned by pandoc into pd.docx, pd.odt and pd.epub and by LibreOffice (from pandoc's
ODT and DOCX) into lo.docx, lo.epub and lo.odt."""
import os
import random
import shutil
import subprocess
import sys

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
rng = random.Random(0x5EED)

VOCABULARY = (
    "the a of and to in was she he it her his that had with for not be you at on as but by all which "
    "this could would said have so been were one they no there from or very what Fanny Edmund Mansfield "
    "Sir Thomas Norris Crawford Mary Henry Julia Maria Bertram Portsmouth evening morning letter parsonage "
    "carriage drawing-room well-known half-past cousin uncle aunt don't isn't couldn't she'd o'clock "
    "father's sister's harbour lantern window garden rain silence promise river winter café naïve"
).split()


def sentence():
    words = [rng.choice(VOCABULARY) for _ in range(4 + rng.randrange(18))]
    for i in range(len(words)):
        roll = rng.random()
        if roll < 0.02:
            words[i] = "*%s*" % words[i]
        elif roll < 0.03:
            words[i] = "**%s**" % words[i]
    text = " ".join(words)
    text = text[0].upper() + text[1:] + rng.choice([".", ".", ".", "!", "?", ";"])
    return "“%s” she said." % text if rng.random() < 0.2 else text


total = 0
chapters = []
for number in range(1, 41):
    paragraphs = []
    while sum(len(p.split()) for p in paragraphs) < 2500:
        paragraphs.append(" ".join(sentence() for _ in range(2 + rng.randrange(6))))
        if rng.random() < 0.02:
            paragraphs.append("\\* \\* \\*")
    chapters.append("# Chapter %d\n\n%s\n" % (number, "\n\n".join(paragraphs)))
    total += sum(len(p.split()) for p in paragraphs) + 2
with open(os.path.join(out, "novel.md"), "w") as f:
    f.write("\n".join(chapters))
print("words: %d" % total)

for fmt in ("docx", "odt", "epub"):
    subprocess.run(["pandoc", "--quiet", "-f", "markdown", "-t", fmt, "--metadata", "title=Novel",
                    os.path.join(out, "novel.md"), "-o", os.path.join(out, "pd." + fmt)], check=True)
profile = os.path.join(out, "lo-profile")
for source, fmt in (("pd.odt", "docx"), ("pd.odt", "epub"), ("pd.docx", "odt")):
    work = os.path.join(out, "lo-work")
    os.makedirs(work, exist_ok=True)
    shutil.copy(os.path.join(out, source), os.path.join(work, "novel" + os.path.splitext(source)[1]))
    subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", fmt,
                    "novel" + os.path.splitext(source)[1]], cwd=work, check=True, capture_output=True)
    shutil.move(os.path.join(work, "novel." + fmt), os.path.join(out, "lo." + fmt))
    shutil.rmtree(work)
shutil.rmtree(profile, ignore_errors=True)
