// The e-book builder's view of a format profile: each settings category is the catalogue's
// defaults, adjusted where the e-book differs, overlaid with the stored object; and the small text
// helpers every part of the builder shares (escaping, font families, chapter numbers).
import {
	BREAKS_DEFAULTS,
	CHAPTER_HEADINGS_DEFAULTS,
	HEADINGS_DEFAULTS,
	PARAGRAPH_DEFAULTS,
	type CategoryObject
} from '../catalogue';

export interface EbookProfile {
	font_body?: string | null;
	font_size_pt?: number | null;
	line_spacing?: number | null;
	typography_json?: string | null;
	chapter_headings_json?: string | null;
	paragraph_json?: string | null;
	headings_json?: string | null;
	breaks_json?: string | null;
}

export interface EbookSettings {
	bodyFont: string;
	fontSizePt: number;
	lineSpacing: number;
	chapterHeadings: CategoryObject;
	paragraph: CategoryObject;
	headings: CategoryObject;
	breaks: CategoryObject;
}

// A heading image is shown only when the profile asks for one: the print page's image defaults
// (a position, a width) must not switch it on for an e-book.
const HEADING_IMAGE_KEYS = [
	'image_enabled',
	'image_individual',
	'image_default_id',
	'image_position',
	'image_width_pct',
	'image_align',
	'image_light_text'
];

function withoutKeys(o: Readonly<CategoryObject>, keys: string[]): CategoryObject {
	return Object.fromEntries(Object.entries(o).filter(([k]) => !keys.includes(k)));
}

// Reflowing text needs less air around the lower heading levels than a printed page does.
const EBOOK_HEADING_SPACING: CategoryObject = {
	h3_space_above_em: 1.2,
	h3_space_below_em: 0.6,
	h4_space_above_em: 1,
	h4_space_below_em: 0.4
};

/** The stored object of a category's JSON text; empty for empty or unreadable text. */
export function storedObject(text: string | null | undefined): CategoryObject {
	if (!text) {
		return {};
	}
	try {
		const v: unknown = JSON.parse(text);
		return v !== null && typeof v === 'object' && !Array.isArray(v) ? (v as CategoryObject) : {};
	} catch {
		return {};
	}
}

function firstSet<T>(...values: (T | null | undefined | '' | 0)[]): T | undefined {
	return values.find((v) => v !== undefined && v !== null && v !== '' && v !== 0) as T | undefined;
}

export function readEbookSettings(p: EbookProfile): EbookSettings {
	const typo = storedObject(p.typography_json);
	return {
		bodyFont: String(firstSet(typo.font as string, p.font_body) ?? 'Georgia'),
		fontSizePt: Number(firstSet(typo.size_pt as number, p.font_size_pt) ?? 11),
		lineSpacing: Number(firstSet(typo.line_spacing as number, p.line_spacing) ?? 1.4),
		chapterHeadings: {
			...withoutKeys(CHAPTER_HEADINGS_DEFAULTS, HEADING_IMAGE_KEYS),
			...storedObject(p.chapter_headings_json)
		},
		paragraph: { ...PARAGRAPH_DEFAULTS, ...storedObject(p.paragraph_json) },
		headings: {
			...HEADINGS_DEFAULTS,
			...EBOOK_HEADING_SPACING,
			...storedObject(p.headings_json)
		},
		breaks: { ...BREAKS_DEFAULTS, ...storedObject(p.breaks_json) }
	};
}

/** Text for element content: "&", "<" and ">" escaped. */
export function escapeText(s: string): string {
	return s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

/** Text for a double-quoted attribute value: the content escapes and the double quote. */
export function escapeAttr(s: string): string {
	return escapeText(s).replace(/"/g, '&quot;');
}

/** A font family cleaned for a style attribute, as a declaration; empty when nothing is left. */
export function fontFamilyDecl(family: unknown): string {
	const clean = String(family ?? '')
		.replace(/['"\\;]/g, '')
		.trim();
	return clean === '' ? '' : `font-family:'${clean}',serif;`;
}

/** Each chapter's number, or null for a chapter excluded from numbering. */
export function chapterNumbers(
	chapters: { exclude_from_numbering?: boolean }[]
): (number | null)[] {
	let n = 0;
	return chapters.map((c) => (c.exclude_from_numbering ? null : ++n));
}

const SMALL = [
	'Zero',
	'One',
	'Two',
	'Three',
	'Four',
	'Five',
	'Six',
	'Seven',
	'Eight',
	'Nine',
	'Ten',
	'Eleven',
	'Twelve',
	'Thirteen',
	'Fourteen',
	'Fifteen',
	'Sixteen',
	'Seventeen',
	'Eighteen',
	'Nineteen'
];
const TENS = ['', '', 'Twenty', 'Thirty', 'Forty', 'Fifty', 'Sixty', 'Seventy', 'Eighty', 'Ninety'];

/** A number in words up to 999 ("Twenty-one", "One Hundred Five"); digits from 1000 on. */
export function numberWords(n: number): string {
	if (n < 20) {
		return SMALL[n];
	}
	if (n < 100) {
		const unit = n % 10;
		return TENS[Math.floor(n / 10)] + (unit ? `-${SMALL[unit].toLowerCase()}` : '');
	}
	if (n < 1000) {
		const rest = n % 100;
		return `${SMALL[Math.floor(n / 100)]} Hundred${rest ? ` ${numberWords(rest)}` : ''}`;
	}
	return String(n);
}

const ROMAN: [number, string][] = [
	[1000, 'M'],
	[900, 'CM'],
	[500, 'D'],
	[400, 'CD'],
	[100, 'C'],
	[90, 'XC'],
	[50, 'L'],
	[40, 'XL'],
	[10, 'X'],
	[9, 'IX'],
	[5, 'V'],
	[4, 'IV'],
	[1, 'I']
];

export function roman(n: number): string {
	let out = '';
	let rest = n;
	for (const [value, letters] of ROMAN) {
		while (rest >= value) {
			out += letters;
			rest -= value;
		}
	}
	return out;
}

export function numberLabel(format: unknown, n: number): string {
	switch (format) {
		case 'none':
			return '';
		case 'numeric':
			return String(n);
		case 'chapter_numeric':
			return `Chapter ${n}`;
		case 'word':
			return numberWords(n);
		case 'chapter_word':
			return `Chapter ${numberWords(n)}`;
		case 'roman':
			return roman(n);
		case 'chapter_roman':
			return `Chapter ${roman(n)}`;
		default:
			return `Chapter ${n}`;
	}
}

const set = (v: unknown) => v !== undefined && v !== null && v !== '';

/** The inline style of a heading part ("number", "title" or "subtitle"). */
export function elementStyle(h: CategoryObject, part: string): string {
	const align = h[`${part}_align`];
	const size = h[`${part}_size_pt`];
	const tracking = h[`${part}_tracking_em`];
	let s = 'margin:0;text-indent:0;';
	if (set(align)) {
		s += `text-align:${String(align)};`;
	}
	if (set(size) && Number(size) !== 0) {
		s += `font-size:${String(size)}pt;`;
	}
	s += fontFamilyDecl(h[`${part}_font`]);
	if (set(tracking) && Number(tracking) !== 0) {
		s += `letter-spacing:${String(tracking)}em;`;
	}
	return s + styleDecls(h[`${part}_style`]);
}

function styleDecls(style: unknown): string {
	switch (style) {
		case 'bold':
			return 'font-weight:700;';
		case 'italic':
			return 'font-style:italic;font-weight:400;';
		case 'smallcaps':
			return 'font-variant:small-caps;font-weight:400;';
		case 'uppercase':
			return 'text-transform:uppercase;font-weight:400;';
		default:
			return 'font-weight:400;';
	}
}

/** A stored number, or `fallback` when absent, 0 or not a number; clamped to lo..hi. */
export function clampedPct(v: unknown, fallback: number, lo: number, hi: number): number {
	const n = typeof v === 'number' ? v : Number(v);
	const base =
		v === undefined || v === null || v === '' || !Number.isFinite(n) || n === 0 ? fallback : n;
	return Math.min(hi, Math.max(lo, base));
}
