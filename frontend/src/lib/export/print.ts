// The printable manuscript of the "/print" window: the active book's chapters, a title page and one
// page-started block per chapter, with the page set-up of the A4 or the 5 by 8 inch book format.
import { getChapters } from '$lib/api';
import { chapterHtml } from './chapter-html';
import { escapeHtml, type ExportChapter } from './markup';

const BOOK = `@page { size: 5in 8in; margin: 0.6in 0.5in; }
.print-doc { font-family: Georgia, 'Libre Baskerville', serif; font-size: 11pt; line-height: 1.6; }
.print-doc p { margin: 0; text-indent: 1.5em; }
.print-doc .chapter-body > p:first-child, .print-doc h1 + p, .print-doc h2 + p, .print-doc h3 + p,
.print-doc hr + p { text-indent: 0; }
.print-doc .chapter-title { text-align: center; text-transform: uppercase; letter-spacing: 0.15em;
  font-size: 1.1rem; font-weight: normal; margin: 1.5in 0 0.5in; }`;

const A4 = `@page { size: 210mm 297mm; margin: 1in; }
.print-doc { font-family: 'Times New Roman', Georgia, serif; font-size: 12pt; line-height: 1.8; }
.print-doc p { margin: 0 0 0.8em; }
.print-doc .chapter-title { text-align: center; font-weight: bold; font-size: 1.5rem; margin: 0 0 2rem; }`;

const COMMON = `html, body { background: #fff; color: #000; }
.print-doc { max-width: 44rem; margin: 0 auto; padding: 1rem; }
.print-doc .title-page { text-align: center; padding-top: 30vh; page-break-after: always; break-after: page; }
.print-doc .title-page h1 { font-size: 2.4rem; margin: 0 0 1rem; }
.print-doc .title-page hr { width: 4rem; margin: 0 auto; border: none; border-top: 1px solid #000; }
.print-doc .title-page hr::after { content: none; }
.print-doc .chapter { page-break-before: always; break-before: page; }
.print-doc .chapter-body hr { border: none; text-align: center; margin: 1.2em 0; }
.print-doc .chapter-body hr::after { content: '\\2022  \\2022  \\2022'; }
@media print { .print-box { display: none !important; } .print-doc { max-width: none; padding: 0; } }`;

/** The style sheet for a format: "book", or A4 for any other value. */
export function printStyle(format: string): string {
	return `${COMMON}\n${format === 'book' ? BOOK : A4}`;
}

/** The document's markup: the title page and each chapter with its (already converted) HTML. */
export function printBody(chapters: readonly ExportChapter[], title: string): string {
	let out = `<section class="title-page"><h1>${escapeHtml(title)}</h1><hr></section>\n`;
	for (const c of chapters) {
		out += `<section class="chapter"><h2 class="chapter-title">${escapeHtml(c.title)}</h2><div class="chapter-body">${c.html}</div></section>\n`;
	}
	return out;
}

/** The active book's chapters to print; a chapter that cannot be converted is empty. */
export async function printChapters(): Promise<ExportChapter[]> {
	const stored = await getChapters();
	return stored.map((c) => ({ title: c.title, html: chapterHtml(c.content, true) }));
}
