// The book's matter pages as the "Pages" mode shows and edits them: page types and e-book tags, the
// content each page type stores (read back with its defaults, written in the form the typesetting
// and e-book readers take), which hand a placed page falls on, and whether an image is large
// enough for print at the profile's trim size.

export interface MatterPage {
	id: number;
	page_role: string;
	title: string;
	content: string;
	position: string;
	sort_order: number;
	include_in: string;
	vertical_align: string;
	ebook_metadata_tag: string;
}

export interface Exclusion {
	page_id: number;
	profile_id: number;
}

export type EditorKind = 'rich' | 'toc' | 'map';

export interface PageType {
	role: string;
	label: string;
	description: string;
	icon: string;
}

/** The page types "Add Page" offers, in its order. */
export const PAGE_TYPES: readonly PageType[] = [
	{
		role: 'free-form',
		label: 'Free Form',
		description: 'Rich text page with full editor',
		icon: 'bi-card-text'
	},
	{
		role: 'toc',
		label: 'Table of Contents',
		description: 'Auto-generated from chapters',
		icon: 'bi-gear'
	},
	{
		role: 'map',
		label: 'Image',
		description: 'Full-page image, single or double spread',
		icon: 'bi-camera'
	}
];

/** The type's label, or the raw role for a role the panel does not create. */
export function typeLabel(role: string): string {
	return PAGE_TYPES.find((t) => t.role === role)?.label ?? role;
}

export function editorFor(role: string): EditorKind {
	return role === 'toc' ? 'toc' : role === 'map' ? 'map' : 'rich';
}

export function typeIcon(role: string): string {
	return PAGE_TYPES.find((t) => t.role === editorRole(role))?.icon ?? 'bi-card-text';
}

function editorRole(role: string): string {
	const kind = editorFor(role);
	return kind === 'rich' ? 'free-form' : role;
}

/** The title shown for a page: its own, or its type's label when empty. */
export function shownTitle(page: Pick<MatterPage, 'title' | 'page_role'>): string {
	return page.title !== '' ? page.title : typeLabel(page.page_role);
}

/** The front and back pages, each by sort order. */
export function splitByPosition<T extends Pick<MatterPage, 'position' | 'sort_order' | 'id'>>(
	pages: readonly T[]
): { front: T[]; back: T[] } {
	const bySort = (a: T, b: T) => a.sort_order - b.sort_order || a.id - b.id;
	return {
		front: pages.filter((p) => p.position === 'front').sort(bySort),
		back: pages.filter((p) => p.position === 'back').sort(bySort)
	};
}

export function isIncluded(
	pageId: number,
	profileId: number,
	exclusions: readonly Exclusion[]
): boolean {
	return !exclusions.some((e) => e.page_id === pageId && e.profile_id === profileId);
}

export interface SideMark {
	text: '(Left)' | '(Right)';
	title: string;
}

/**
 * The hand a page falls on in the last compile of a print profile: page indices count from 0, so
 * an even index is a right-hand page. Nothing for e-book profiles and for pages the compile did
 * not place (a page the profile excludes is never placed, whatever an older compile said).
 */
export function sideMark(
	pageId: number,
	sectionPages: Readonly<Record<string, number>>,
	isEbook: boolean,
	excluded: boolean
): SideMark | null {
	const index = sectionPages[`tlw-fp-${pageId}`];
	if (isEbook || excluded || typeof index !== 'number') {
		return null;
	}
	return index % 2 === 0
		? { text: '(Right)', title: 'Falls on a right-hand page' }
		: { text: '(Left)', title: 'Falls on a left-hand page' };
}

// ---- e-book tags ----

export const EBOOK_TAGS: readonly { tag: string; name: string }[] = [
	{ tag: 'half-title', name: 'Half Title' },
	{ tag: 'title', name: 'Title Page' },
	{ tag: 'copyright', name: 'Copyright' },
	{ tag: 'dedication', name: 'Dedication' },
	{ tag: 'epigraph', name: 'Epigraph' },
	{ tag: 'toc', name: 'Table of Contents' },
	{ tag: 'foreword', name: 'Foreword' },
	{ tag: 'preface', name: 'Preface' },
	{ tag: 'prologue', name: 'Prologue' },
	{ tag: 'epilogue', name: 'Epilogue' },
	{ tag: 'afterword', name: 'Afterword' },
	{ tag: 'acknowledgments', name: 'Acknowledgments' },
	{ tag: 'about-author', name: 'About the Author' },
	{ tag: 'also-by', name: 'Also By' },
	{ tag: 'glossary', name: 'Glossary' },
	{ tag: 'excerpt', name: 'Excerpt' },
	{ tag: 'blurbs', name: 'Blurbs' }
];

export function tagName(tag: string): string {
	return EBOOK_TAGS.find((t) => t.tag === tag)?.name ?? tag;
}

export function tagPillTitle(name: string, used: boolean, armed: boolean): string {
	if (used) {
		return 'Assigned — click × to clear';
	}
	return armed ? 'Click a page to assign this tag (Esc to cancel)' : `Tag a page as ${name}`;
}

// ---- stored content ----

/** A node of the rich-text editor's JSON form. */
export interface DocNode {
	type: string;
	attrs?: Record<string, unknown>;
	content?: DocNode[];
	marks?: { type: string; attrs?: Record<string, unknown> }[];
	text?: string;
}

const paragraph = (text: string): DocNode =>
	text === '' ? { type: 'paragraph' } : { type: 'paragraph', content: [{ type: 'text', text }] };

/** Paragraphs of a plain text: split at every blank line, each piece trimmed. */
export function plainTextDoc(text: string): DocNode {
	if (text === '') {
		return { type: 'doc', content: [paragraph('')] };
	}
	return { type: 'doc', content: text.split('\n\n').map((piece) => paragraph(piece.trim())) };
}

/** A rich-text page's document: its stored JSON, or its content read as plain text. */
export function richDocFromContent(content: string): DocNode {
	if (content.startsWith('{')) {
		try {
			const doc: unknown = JSON.parse(content);
			if (doc !== null && typeof doc === 'object' && !Array.isArray(doc)) {
				return doc as DocNode;
			}
		} catch {
			// read as plain text below
		}
	}
	return plainTextDoc(content);
}

/**
 * The document with the nodes and marks of other types left out, so that content written by
 * another program (or by hand) never reaches the editor in a form it cannot hold.
 */
export function keepKnown(
	node: DocNode,
	nodes: ReadonlySet<string>,
	marks: ReadonlySet<string>
): DocNode | null {
	if (!node || typeof node !== 'object' || typeof node.type !== 'string' || !nodes.has(node.type)) {
		return null;
	}
	const out: DocNode = { type: node.type };
	if (node.attrs && typeof node.attrs === 'object') {
		out.attrs = node.attrs;
	}
	if (node.type === 'text') {
		if (typeof node.text !== 'string' || node.text === '') {
			return null;
		}
		out.text = node.text;
		if (Array.isArray(node.marks)) {
			const kept = node.marks.filter((m) => m && typeof m.type === 'string' && marks.has(m.type));
			if (kept.length > 0) {
				out.marks = kept;
			}
		}
		return out;
	}
	if (Array.isArray(node.content)) {
		out.content = node.content
			.map((child) => keepKnown(child, nodes, marks))
			.filter((child): child is DocNode => child !== null);
	}
	return out;
}

/** Paragraphs for pasted plain text: one per line, empty lines giving empty paragraphs. */
export function pastedParagraphs(text: string): DocNode[] {
	return text
		.replace(/\r\n?/g, '\n')
		.split('\n')
		.map((line) => paragraph(line));
}

function objectOf(content: string): Record<string, unknown> {
	const trimmed = content.trim();
	if (!trimmed.startsWith('{')) {
		return {};
	}
	try {
		const value: unknown = JSON.parse(trimmed);
		return value !== null && typeof value === 'object' && !Array.isArray(value)
			? (value as Record<string, unknown>)
			: {};
	} catch {
		return {};
	}
}

function pick<T>(value: unknown, ok: (v: unknown) => boolean, fallback: T): T {
	return value !== undefined && value !== null && ok(value) ? (value as T) : fallback;
}

const isText = (v: unknown) => typeof v === 'string';
const isNumber = (v: unknown) => typeof v === 'number' && Number.isFinite(v);
const oneOf = (values: readonly string[]) => (v: unknown) =>
	typeof v === 'string' && values.includes(v);

export const LEADER_STYLES = ['dots', 'dashes', 'none'] as const;
export type LeaderStyle = (typeof LEADER_STYLES)[number];

export interface TocSettings {
	toc_title: string;
	leader_style: LeaderStyle;
	title_font: string;
	item_spacing_em: number;
	vertical_align: 'top' | 'center';
}

export const TOC_DEFAULTS: Readonly<TocSettings> = {
	toc_title: 'Contents',
	leader_style: 'dots',
	title_font: '',
	item_spacing_em: 0.5,
	vertical_align: 'top'
};

export function parseTocSettings(content: string): TocSettings {
	const o = objectOf(content);
	const d = TOC_DEFAULTS;
	return {
		toc_title: pick(o.toc_title, isText, d.toc_title),
		leader_style: pick(o.leader_style, oneOf(LEADER_STYLES), d.leader_style),
		title_font: pick(o.title_font, isText, d.title_font),
		item_spacing_em: pick(o.item_spacing_em, isNumber, d.item_spacing_em),
		vertical_align: pick(o.vertical_align, oneOf(['top', 'center']), d.vertical_align)
	};
}

export function tocContent(s: TocSettings): string {
	return JSON.stringify({
		toc_title: s.toc_title.trim() || TOC_DEFAULTS.toc_title,
		leader_style: s.leader_style,
		title_font: s.title_font,
		item_spacing_em: s.item_spacing_em,
		vertical_align: s.vertical_align
	});
}

export const LEADER_CHOICES: readonly { value: LeaderStyle; label: string; sample: string }[] = [
	{ value: 'dots', label: 'Dots', sample: 'Chapter One . . . . . . . . 1' },
	{ value: 'dashes', label: 'Dashes', sample: 'Chapter One – – – – – 1' },
	{ value: 'none', label: 'None', sample: `Chapter One${' '.repeat(24)}1` }
];

export const SPACING_CHOICES: readonly { value: number; label: string }[] = [
	{ value: 0.15, label: 'Tight' },
	{ value: 0.4, label: 'Normal' },
	{ value: 0.8, label: 'Relaxed' },
	{ value: 1.4, label: 'Loose' },
	{ value: 2.25, label: 'Wide' }
];

/** The font a table of contents title takes when it names none. */
export function profileBodyFont(profile: {
	typography_json?: unknown;
	font_body?: unknown;
}): string {
	const typography = typeof profile.typography_json === 'string' ? profile.typography_json : '';
	const font = objectOf(typography).font;
	if (typeof font === 'string' && font !== '') {
		return font;
	}
	return typeof profile.font_body === 'string' && profile.font_body !== ''
		? profile.font_body
		: 'Liberation Serif';
}

export interface MapSettings {
	spread: boolean;
	image_id: number | null;
	sizing: 'fit-width' | 'fit-height';
	gutter_overlap_in: number;
}

export const MAP_DEFAULTS: Readonly<MapSettings> = {
	spread: false,
	image_id: null,
	sizing: 'fit-width',
	gutter_overlap_in: 0.25
};

export function parseMapSettings(content: string): MapSettings {
	const o = objectOf(content);
	const d = MAP_DEFAULTS;
	return {
		spread: pick(o.spread, (v) => typeof v === 'boolean', d.spread),
		image_id: pick(o.image_id, (v) => Number.isInteger(v), d.image_id),
		sizing: pick(o.sizing, oneOf(['fit-width', 'fit-height']), d.sizing),
		gutter_overlap_in: pick(o.gutter_overlap_in, isNumber, d.gutter_overlap_in)
	};
}

export function mapContent(s: MapSettings): string {
	return JSON.stringify({
		spread: s.spread,
		image_id: s.image_id,
		sizing: s.sizing,
		gutter_overlap_in: s.spread ? s.gutter_overlap_in : 0
	});
}

/**
 * Whether an image of `w` × `h` pixels prints at 300 DPI on the trim size (twice the width for a
 * spread); the warning names the size that would.
 */
export function resolutionCheck(
	w: number,
	h: number,
	trimWidthIn: number,
	trimHeightIn: number,
	spread: boolean
): { good: boolean; text: string } {
	const k = spread ? 2 : 1;
	const needW = Math.round(trimWidthIn * k * 300);
	const needH = Math.round(trimHeightIn * 300);
	if (w < needW || h < needH) {
		const dpi = Math.min(Math.round(w / (trimWidthIn * k)), Math.round(h / trimHeightIn));
		return {
			good: false,
			text:
				`Image is ${w} x ${h}px (${dpi} DPI). For print quality at this trim size, ` +
				`${needW} x ${needH}px (300 DPI) is recommended.`
		};
	}
	return { good: true, text: `${w} x ${h}px — good for print at this size` };
}

// ---- images in rich-text pages ----

/** The stored image id an image address names, in either form of the image scheme; else null. */
export function storedImageId(src: string | null | undefined): number | null {
	const m = /^(?:tlw-image:\/\/localhost|http:\/\/tlw-image\.localhost)\/(?:v1\/)?(\d+)$/.exec(
		src ?? ''
	);
	return m ? Number(m[1]) : null;
}

// ---- the rich-text page's surface ----

export const FONT_SIZES_PT = [
	8, 9, 10, 11, 12, 14, 16, 18, 24, 32, 40, 48, 56, 64, 72, 80, 90, 100
] as const;

export type PageAlign = 'top' | 'center' | 'bottom';

export function pageAlign(value: string): PageAlign {
	return value === 'center' || value === 'bottom' ? value : 'top';
}

export interface Surface {
	widthIn: number;
	heightIn: number;
	marginTopIn: number;
	marginBottomIn: number;
	marginInsideIn: number;
	marginOutsideIn: number;
	fontSizePt: number;
	lineSpacing: number;
}

function positive(v: unknown, fallback: number): number {
	return typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : fallback;
}

function nonNegative(v: unknown, fallback: number): number {
	return typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : fallback;
}

/** The writing surface of a profile: its trim, margins and body size, defaults where unset. */
export function surfaceOf(profile: Record<string, unknown> | null): Surface {
	const p = profile ?? {};
	return {
		widthIn: positive(p.trim_width_in, 6),
		heightIn: positive(p.trim_height_in, 9),
		marginTopIn: nonNegative(p.margin_top_in, 0.875),
		marginBottomIn: nonNegative(p.margin_bottom_in, 0.875),
		marginInsideIn: nonNegative(p.margin_inside_in, 0.875),
		marginOutsideIn: nonNegative(p.margin_outside_in, 0.625),
		fontSizePt: positive(p.font_size_pt, 11),
		lineSpacing: positive(p.line_spacing, 1.4)
	};
}

// ---- lengths ----

export type LengthUnit = 'in' | 'mm';

/** A stored length in inches as the unit shows it: three decimals of an inch, one of a millimetre. */
export function showLength(inches: number, unit: LengthUnit): string {
	return unit === 'mm' ? (inches * 25.4).toFixed(1) : inches.toFixed(3);
}

/** An entered length in inches, within [0, maxIn]; null for text that is no number or below 0. */
export function readLength(text: string, unit: LengthUnit, maxIn: number): number | null {
	const value = Number(text.trim());
	if (text.trim() === '' || !Number.isFinite(value) || value < 0) {
		return null;
	}
	return Math.min(unit === 'mm' ? value / 25.4 : value, maxIn);
}
