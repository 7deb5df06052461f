#!/usr/bin/env python3
"""make-hostile.py OUT — crafted files that once made an import run for minutes or exhaust memory,
small on disk: spine.epub (a spine that lists one document of a million characters 1,000 times),
chapters.epub (1,000 different such documents: past the text an import keeps), attributes.docx
(one tag with 300,000 attributes), spans.odt (150,000 nested spans with text at every level), and
runs.docx and runs.epub (two million one-letter runs of changing formatting, random letters so that
the ZIP layer's ratio cap lets them through: about 20 MB of archive each) and runs-over.docx (one
paragraph of 2,600,000 such runs, past the runs an import keeps).
Time each with `import_bench FILE` and its peak memory with `import_bench --memory FILE`;
chapters.epub and runs-over.docx end in an error, so time those through tlw-cmd under /usr/bin/time -v instead."""
import os
import random
import sys
import zipfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)


def archive(name, entries):
    with zipfile.ZipFile(os.path.join(out, name), "w", zipfile.ZIP_DEFLATED) as zf:
        for entry, data in entries:
            zf.writestr(entry, data, compress_type=zipfile.ZIP_STORED if entry == "mimetype" else zipfile.ZIP_DEFLATED)


# Under a mebibyte, so that the ZIP layer's ratio cap never refuses the document itself.
page = '<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml"><body><p>' + "a" * 1_000_000 + "</p></body></html>"
container = ('<?xml version="1.0"?><container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">'
             '<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>'
             "</rootfiles></container>")


def package(documents, repeats):
    items = "".join('<item id="c%d" href="c%d.xhtml" media-type="application/xhtml+xml"/>' % (d, d)
                    for d in range(documents))
    spine = "".join('<itemref idref="c%d"/>' % d for d in range(documents)) * repeats
    return ('<?xml version="1.0"?><package xmlns="http://www.idpf.org/2007/opf" version="3.0"><manifest>%s'
            "</manifest><spine>%s</spine></package>" % (items, spine))


for name, documents, repeats in (("spine.epub", 1, 1000), ("chapters.epub", 1000, 1)):
    archive(name, [("mimetype", "application/epub+zip"), ("META-INF/container.xml", container),
                   ("OEBPS/content.opf", package(documents, repeats))] +
            [("OEBPS/c%d.xhtml" % d, page) for d in range(documents)])

attributes = " ".join('a%d="1"' % i for i in range(300_000))
archive("attributes.docx", [("word/document.xml", '<?xml version="1.0"?><w:document xmlns:w="w"><w:body><w:p %s>'
                             "<w:r><w:t>hi</w:t></w:r></w:p></w:body></w:document>" % attributes)])

spans = 150_000
archive("spans.odt", [("mimetype", "application/vnd.oasis.opendocument.text"),
                      ("content.xml", '<?xml version="1.0"?><office:document-content xmlns:office="o" xmlns:text="t">'
                       "<office:body><office:text><text:p>" +
                       "".join('<text:span text:style-name="S%d">w%d ' % (i, i) for i in range(spans)) +
                       "</text:span>" * spans + "</text:p></office:text></office:body></office:document-content>")])

# One letter per run, a random letter and a random formatting, so the archive stays small but is
# never refused for its expansion ratio.
rng = random.Random(84)
letters = "abcdefghijklmnopqrstuvwxyz"
docx_props = ("", "<w:rPr><w:b/></w:rPr>", "<w:rPr><w:i/></w:rPr>", "<w:rPr><w:u/></w:rPr>")


def docx_runs(count):
    return "".join("<w:r>%s<w:t>%s</w:t></w:r>" % (rng.choice(docx_props), rng.choice(letters)) for _ in range(count))


def docx(paragraphs):
    return ('<?xml version="1.0"?><w:document xmlns:w="w"><w:body>' +
            "".join("<w:p>%s</w:p>" % p for p in paragraphs) + "</w:body></w:document>")


archive("runs.docx", [("word/document.xml", docx(docx_runs(1000) for _ in range(2000)))])
archive("runs-over.docx", [("word/document.xml", docx([docx_runs(2_600_000)]))])

epub_tags = ("b", "i", "u", "sub")


def epub_page(runs):
    body = "".join("<p>%s</p>" % "".join("<{0}>{1}</{0}>".format(rng.choice(epub_tags), rng.choice(letters))
                                         for _ in range(1000)) for _ in range(runs // 1000))
    return '<?xml version="1.0"?><html xmlns="http://www.w3.org/1999/xhtml"><body>%s</body></html>' % body


archive("runs.epub", [("mimetype", "application/epub+zip"), ("META-INF/container.xml", container),
                      ("OEBPS/content.opf", package(20, 1))] +
        [("OEBPS/c%d.xhtml" % d, epub_page(100_000)) for d in range(20)])
