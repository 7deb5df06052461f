// The export's reading of chapter HTML: blocks and formatted runs for the Word document, and plain
// text for the text file. Both work on the HTML the export schema writes, not on arbitrary HTML.

export interface ExportChapter {
	title: string;
	html: string;
}

export type Alignment = 'center' | 'right' | 'justify' | null;

export interface Run {
	text: string;
	bold: boolean;
	italic: boolean;
	underline: boolean;
	strike: boolean;
	/** A line break inside the paragraph; `text` is empty. */
	lineBreak?: boolean;
}

export type Block =
	| { kind: 'rule' }
	| {
			kind: 'paragraph';
			heading: 1 | 2 | 3 | null;
			alignment: Alignment;
			quote: boolean;
			runs: Run[];
	  };

const REFERENCES: Record<string, string> = {
	'&amp;': '&',
	'&lt;': '<',
	'&gt;': '>',
	'&quot;': '"',
	'&#39;': "'",
	'&nbsp;': ' '
};

/** Decodes the six references the serialiser writes, in one pass, so "&amp;amp;" gives "&amp;". */
export function decodeReferences(text: string): string {
	return text.replace(/&(?:amp|lt|gt|quot|#39|nbsp);/g, (ref) => REFERENCES[ref]);
}

/** Escapes text for HTML content and attribute values. */
export function escapeHtml(text: string): string {
	return text
		.replace(/&/g, '&amp;')
		.replace(/</g, '&lt;')
		.replace(/>/g, '&gt;')
		.replace(/"/g, '&quot;')
		.replace(/'/g, '&#39;');
}

const BLOCK_END = /<\/(p|h[1-3]|li|blockquote)>/i;
const RULE = /<hr\b[^>]*>/i;

function alignmentOf(block: string): Alignment {
	const m = /text-align:\s*(center|right|justify)/i.exec(block);
	return m ? (m[1].toLowerCase() as Alignment) : null;
}

function headingOf(block: string): 1 | 2 | 3 | null {
	for (const level of [1, 2, 3] as const) {
		if (new RegExp(`<h${level}[\\s>]`, 'i').test(block)) {
			return level;
		}
	}
	return null;
}

const STYLE_TAGS: Record<string, keyof Omit<Run, 'text' | 'lineBreak'>> = {
	strong: 'bold',
	b: 'bold',
	em: 'italic',
	i: 'italic',
	u: 'underline',
	s: 'strike',
	strike: 'strike',
	del: 'strike'
};

/** The formatted runs of one block's markup, read left to right. */
export function runsOf(markup: string): Run[] {
	const runs: Run[] = [];
	const state = { bold: false, italic: false, underline: false, strike: false };
	let text = '';
	const flush = () => {
		if (text !== '') {
			runs.push({ text, ...state });
		}
		text = '';
	};
	const tag = /<(\/?)([a-zA-Z][a-zA-Z0-9]*)\b[^>]*?(\/?)>/g;
	let last = 0;
	for (let m = tag.exec(markup); m !== null; m = tag.exec(markup)) {
		text += decodeReferences(markup.slice(last, m.index));
		last = tag.lastIndex;
		const name = m[2].toLowerCase();
		if (name === 'br') {
			flush();
			runs.push({ text: '', ...state, lineBreak: true });
			continue;
		}
		const key = STYLE_TAGS[name];
		if (key) {
			flush();
			state[key] = m[1] !== '/';
		}
	}
	text += decodeReferences(markup.slice(last));
	flush();
	return runs;
}

/** The chapter HTML cut into the Word document's paragraphs. */
export function docxBlocks(html: string): Block[] {
	const blocks: Block[] = [];
	const ends = new RegExp(BLOCK_END.source, 'gi');
	let start = 0;
	const pieces: string[] = [];
	for (let m = ends.exec(html); m !== null; m = ends.exec(html)) {
		pieces.push(html.slice(start, ends.lastIndex));
		start = ends.lastIndex;
	}
	pieces.push(html.slice(start));
	for (const piece of pieces) {
		let block = piece.trim();
		if (block === '') {
			continue;
		}
		const rule = RULE.exec(block);
		if (rule) {
			blocks.push({ kind: 'rule' });
			block = block.slice(rule.index + rule[0].length).trim();
			if (block === '') {
				continue;
			}
		}
		const runs = runsOf(block).filter((r) => r.lineBreak || r.text !== '');
		if (runs.length === 0) {
			continue;
		}
		blocks.push({
			kind: 'paragraph',
			heading: headingOf(block),
			alignment: alignmentOf(block),
			quote: /<blockquote[\s>]/i.test(block),
			runs
		});
	}
	return blocks;
}

/** The plain text of a chapter's HTML. */
export function plainText(html: string): string {
	const text = html
		.replace(/<br\s*\/?>/gi, '\n')
		.replace(/<\/p>/gi, '\n\n')
		.replace(/<\/h[1-3]>/gi, '\n\n')
		.replace(/<hr\b[^>]*>/gi, '\n* * *\n')
		.replace(/<\/(li|blockquote)>/gi, '\n')
		.replace(/<[^>]*>/g, '');
	return decodeReferences(text)
		.replace(/\n{3,}/g, '\n\n')
		.trim();
}

/** The whole text file: each chapter's title, its underline and its text. */
export function textDocument(chapters: readonly ExportChapter[]): string {
	let out = '';
	for (const c of chapters) {
		out += `${c.title}\n${'='.repeat(Array.from(c.title).length)}\n\n${plainText(c.html)}\n\n\n`;
	}
	return out;
}

const STYLE = `body { font-family: 'Times New Roman', Georgia, serif; max-width: 700px; margin: 2rem auto; padding: 0 1rem; line-height: 1.8; color: #222; }
h1 { font-size: 1.8rem; margin: 3rem 0 1rem; page-break-before: always; }
h2 { font-size: 1.4rem; margin: 2rem 0 0.8rem; }
h3 { font-size: 1.1rem; font-style: italic; margin: 1.5rem 0 0.5rem; }
blockquote { border-left: 3px solid #ccc; padding-left: 1rem; margin: 1rem 0; color: #555; font-style: italic; }
hr { border: none; text-align: center; margin: 2rem 0; }
hr::after { content: '* * *'; color: #999; letter-spacing: 0.5em; }`;

/** The whole HTML file. */
export function htmlDocument(chapters: readonly ExportChapter[], title: string): string {
	let body = '';
	for (const c of chapters) {
		body += `<h1>${escapeHtml(c.title)}</h1>\n${c.html}\n\n`;
	}
	return `<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="UTF-8">
<title>${escapeHtml(title)}</title>
<style>
${STYLE}
</style>
</head>
<body>
${body}</body>
</html>`;
}
