import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { strFromU8, unzipSync } from 'fflate';
import { prosemirrorJSONToYDoc } from '@tiptap/y-tiptap';
import { chapterSchema } from '$lib/editor/kit';
import { chapterHtml } from './chapter-html';
import { docxBytes } from './docx';
import { printBody, printStyle } from './print';
import { docxBlocks, htmlDocument, plainText, textDocument, type Block } from './markup';

const editorSchema = chapterSchema();

type Json = Record<string, unknown>;
const text = (t: string, marks: Json[] = []): Json => ({ type: 'text', text: t, marks });
const p = (...content: Json[]): Json => ({ type: 'paragraph', content });

/** A stored chapter made with the editor's schema. */
function chapterBytes(...content: Json[]): Uint8Array {
	const doc = prosemirrorJSONToYDoc(editorSchema, { type: 'doc', content }, 'prosemirror');
	const bytes = Y.encodeStateAsUpdate(doc);
	doc.destroy();
	return bytes;
}

const change = (kind: string) => ({
	type: kind,
	attrs: { changeId: 'c1', authorId: 'a', authorName: 'Ann', authorColor: '#f00' }
});

function paragraphs(blocks: Block[]) {
	return blocks.map((b) =>
		b.kind === 'rule' ? '* * *' : b.runs.map((r) => (r.lineBreak ? '\n' : r.text)).join('')
	);
}

describe('chapter HTML', () => {
	it('renders the editor nodes with headings limited to levels 1 to 3', () => {
		const html = chapterHtml(
			chapterBytes(
				{ type: 'heading', attrs: { level: 4 }, content: [text('Deep')] },
				{ type: 'paragraph', attrs: { textAlign: 'center' }, content: [text('Mid')] },
				{ type: 'horizontalRule' },
				p(text('x'), text('2', [{ type: 'superscript' }]))
			)
		);
		expect(html).toBe(
			'<h1>Deep</h1><p style="text-align: center;">Mid</p><hr><p>x<sup>2</sup></p>'
		);
	});

	it('reads pending tracked changes as the back end does', () => {
		const bytes = chapterBytes(
			p(
				text('Kept '),
				text('new ', [change('insertion')]),
				text('old', [change('deletion')]),
				text(' and bold', [{ type: 'bold' }, change('formatChange')])
			),
			{
				type: 'paragraph',
				attrs: {
					dataTracked: {
						changeId: 'c2',
						authorId: 'a',
						authorName: 'Ann',
						authorColor: null,
						timestamp: null,
						originalType: 'paragraphInserted'
					}
				},
				content: [text('A whole new paragraph')]
			},
			p(text('Last'))
		);
		expect(chapterHtml(bytes)).toBe('<p>Kept old<strong> and bold</strong></p><p>Last</p>');
	});

	it('gives empty HTML and a warning for bytes it cannot read', () => {
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		expect(chapterHtml([7, 7, 7, 7, 7, 7, 7, 7])).toBe('');
		expect(warn.mock.calls[0][0]).toBe('[export] failed to generate HTML:');
		expect(chapterHtml(null)).toBe('');
		warn.mockRestore();
	});
});

describe('Word document blocks', () => {
	it.each([
		[
			'a paragraph after a rule follows the centred "* * *"',
			'<p>One</p><hr><p>Two</p>',
			['One', '* * *', 'Two']
		],
		[
			'ordered lists, code blocks and time breaks give their text without markup',
			'<ol><li><p>Item</p></li></ol><pre><code>let x</code></pre><div data-type="time-break" data-label="Later"><p>Then</p></div>',
			['Item', 'let xThen']
		],
		['a literal reference stays as text', '<p>Fish &amp;amp; chips</p>', ['Fish &amp; chips']],
		['a line break is a run inside the paragraph', '<p>a<br>b</p>', ['a\nb']],
		['an empty chapter gives no paragraphs', '', []]
	])('%s', (_name, html, expected) => {
		expect(paragraphs(docxBlocks(html))).toEqual(expected);
	});

	it('sets both styles on bold italic text and reads heading, alignment and quote', () => {
		const [heading, quote, mixed] = docxBlocks(
			'<h2 style="text-align: Right">T</h2><blockquote><p>Q</p></blockquote><p>a<strong><em>bi</em></strong></p>'
		);
		expect(heading).toMatchObject({ heading: 2, alignment: 'right', quote: false });
		expect(quote).toMatchObject({ heading: null, quote: true });
		expect(mixed.kind === 'paragraph' && mixed.runs).toEqual([
			{ text: 'a', bold: false, italic: false, underline: false, strike: false },
			{ text: 'bi', bold: true, italic: true, underline: false, strike: false }
		]);
	});
});

async function documentXml(chapters: { title: string; html: string }[]): Promise<string> {
	const files = unzipSync(await docxBytes(chapters, 'Book'));
	return strFromU8(files['word/document.xml']);
}

describe('Word document', () => {
	it('writes each chapter as a section under its title, later ones on a new page', async () => {
		const xml = await documentXml([
			{ title: 'One', html: '<p>First <em>text</em></p>' },
			{ title: 'Two &', html: '<p>a<br>b</p>' }
		]);
		expect(xml.match(/<w:sectPr/g)).toHaveLength(2);
		expect(xml.match(/<w:pageBreakBefore\/>/g)).toHaveLength(1);
		expect(xml).toContain('<w:t xml:space="preserve">Two &amp;</w:t>');
		expect(xml).toContain('<w:br/>');
		expect(xml).toMatch(/<w:i\/>.*<w:t xml:space="preserve">text<\/w:t>/);
	});

	it('holds one empty paragraph without chapters', async () => {
		const body = (await documentXml([])).replace(/.*<w:body>|<w:sectPr.*/gs, '');
		expect(body).toBe('<w:p/>');
	});
});

describe('text and HTML files', () => {
	it('underlines each title with one "=" per character and keeps literal references', () => {
		expect(
			textDocument([
				{ title: 'Fünf!', html: '<p>a &amp;amp; b<br>c</p><hr><h2>H</h2><p>d</p>' },
				{ title: 'Empty', html: '' }
			])
		).toBe('Fünf!\n=====\n\na &amp; b\nc\n\n* * *\nH\n\nd\n\n\nEmpty\n=====\n\n\n\n\n');
	});

	it('gives an empty text and an empty body without chapters', () => {
		expect(textDocument([])).toBe('');
		expect(htmlDocument([], 'B')).toMatch(/<body>\n<\/body>\n<\/html>$/);
	});

	it('escapes titles in the HTML file', () => {
		const html = htmlDocument([{ title: '<b>One</b> & "two"', html: '<p>x</p>' }], 'A <i>&</i>');
		expect(html).toContain('<title>A &lt;i&gt;&amp;&lt;/i&gt;</title>');
		expect(html).toContain('<h1>&lt;b&gt;One&lt;/b&gt; &amp; &quot;two&quot;</h1>\n<p>x</p>\n\n');
	});

	it('escapes titles on the print page and picks its page set-up', () => {
		const body = printBody([{ title: '<script>x</script>', html: '<p>y</p>' }], 'T&<i>');
		expect(body).toContain('<h1>T&amp;&lt;i&gt;</h1>');
		expect(body).toContain('&lt;script&gt;x&lt;/script&gt;</h2><div class="chapter-body"><p>y</p>');
		expect(printStyle('book')).toContain('size: 5in 8in');
		expect(printStyle('letter')).toContain('size: 210mm 297mm');
	});

	it('reads a plain text from the chapter markup', () => {
		expect(plainText('<ul><li><p>one</p></li></ul><blockquote><p>q</p></blockquote>')).toBe(
			'one\n\nq'
		);
	});
});
