#!/usr/bin/env python3
"""window-input.py OUT — the import window benchmark's manuscript: "Window Bench.docx", 40 chapters
under Heading1 paragraphs, 3,000 blocks in all, each paragraph some 30 words from a seeded generator
with a bold and an italic run now and then."""
import os
import random
import sys
import zipfile
from xml.sax.saxutils import escape

rng = random.Random(0x1A0)
WORDS = ("the a of and to in was she he it her his that had with for not be at on as but by all "
         "harbour lantern window garden rain silence promise river winter road cart ford marsh gate "
         "Mara Edmund morning evening letter carriage cousin café naïve don't o'clock").split()


def run(text, flag=None):
    rpr = "<w:rPr><w:%s/></w:rPr>" % flag if flag else ""
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (rpr, escape(text))


def paragraph():
    runs = []
    for _ in range(3):
        words = " ".join(rng.choice(WORDS) for _ in range(10)) + " "
        runs.append(run(words, rng.choice([None, None, None, "b", "i"])))
    return "<w:p>%s</w:p>" % "".join(runs)


body = []
for chapter in range(1, 41):
    body.append('<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr>%s</w:p>' % run("Chapter %d" % chapter))
    body.extend(paragraph() for _ in range(74))
document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document '
            'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>%s</w:body></w:document>'
            % "".join(body))
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
with zipfile.ZipFile(os.path.join(out, "Window Bench.docx"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("word/document.xml", document)
