// Pure pieces of the formatting page's print preview: which page images to load and which to let go,
// how big a page frame is, and the texts of the timing bar and the chapter-ending report.

/** Pages loaded on each side of the visible ones once scrolling settles. */
export const LOAD_AROUND = 2;

/**
 * Pages kept loaded on each side of the visible ones. Every page image holds its own parsed
 * drawing, so a book shown from end to end must not keep them all: pages farther off are unloaded
 * and their frames stay as blank placeholders of the same size. Wider than LOAD_AROUND, so that a
 * short scroll back finds its pages still drawn.
 */
export const KEEP_AROUND = 8;

/** Page images within `around` pages of the visible ones, clamped to the book; null when none shows. */
export function lazyRange(
	visible: Iterable<number>,
	pageCount: number,
	around = LOAD_AROUND
): number[] | null {
	let lo = Infinity;
	let hi = -Infinity;
	for (const i of visible) {
		lo = Math.min(lo, i);
		hi = Math.max(hi, i);
	}
	if (lo === Infinity || pageCount <= 0) {
		return null;
	}
	const first = Math.max(0, lo - around);
	const last = Math.min(pageCount - 1, hi + around);
	const out: number[] = [];
	for (let i = first; i <= last; i++) {
		out.push(i);
	}
	return out;
}

export interface PageWindow {
	/** Pages to load, ascending. */
	load: number[];
	/** Loaded pages to unload, ascending. */
	unload: number[];
}

/**
 * The change to the loaded pages once scrolling settles: the pages within LOAD_AROUND of the
 * visible ones that are not loaded yet, and the loaded pages more than KEEP_AROUND away (or past
 * the book's end). With no page visible nothing changes.
 */
export function pageWindow(
	visible: Iterable<number>,
	pageCount: number,
	loaded: Iterable<number>
): PageWindow {
	const near = lazyRange(visible, pageCount);
	const kept = lazyRange(visible, pageCount, KEEP_AROUND);
	if (!near || !kept) {
		return { load: [], unload: [] };
	}
	const have = new Set(loaded);
	const first = kept[0];
	const last = kept[kept.length - 1];
	return {
		load: near.filter((i) => !have.has(i)),
		unload: [...have].filter((i) => i < first || i > last).sort((a, b) => a - b)
	};
}

/** Bleed in inches from the Print Layout category's JSON text: 0 unless bleed is switched on. */
export function bleedInches(printLayoutJson: unknown): number {
	let layout: Record<string, unknown> = {};
	try {
		const parsed = typeof printLayoutJson === 'string' ? JSON.parse(printLayoutJson) : null;
		if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) {
			layout = parsed as Record<string, unknown>;
		}
	} catch {
		return 0;
	}
	if (layout.bleed_enabled !== true) {
		return 0;
	}
	const bleed = layout.bleed_in;
	return typeof bleed === 'number' && Number.isFinite(bleed) && bleed >= 0 ? bleed : 0.125;
}

export interface PageFrame {
	/** Frame width in CSS pixels (72 per inch). */
	width: number;
	/** CSS aspect ratio, "w / h" in inches. */
	aspect: string;
	/** Guide inset in pixels; 0 draws no guide. */
	guide: number;
}

export function pageFrame(trimWidthIn: number, trimHeightIn: number, bleedIn: number): PageFrame {
	const w = trimWidthIn + bleedIn;
	const h = trimHeightIn + 2 * bleedIn;
	return { width: w * 72, aspect: `${w} / ${h}`, guide: bleedIn * 72 };
}

/** Even indices are right-hand pages, whose outer edge is on the right. */
export function outerEdge(index: number): 'right' | 'left' {
	return index % 2 === 0 ? 'right' : 'left';
}

export interface CompileTiming {
	db_load_ms: number;
	ydoc_extract_ms: number;
	markup_build_ms: number;
	typst_compile_ms: number;
	total_ms: number;
	page_count: number;
	chapter_count: number;
}

export interface TimingPart {
	text: string;
	title: string;
}

/** The timing bar's entries between its separators: total, the four phases. */
export function timingParts(t: CompileTiming): { total: TimingPart; phases: TimingPart[] } {
	const ms = (n: number) => Math.round(n);
	return {
		total: { text: `${ms(t.total_ms)}ms`, title: 'Total compile time' },
		phases: [
			{ text: `db:${ms(t.db_load_ms)}`, title: 'DB load' },
			{ text: `ydoc:${ms(t.ydoc_extract_ms)}`, title: 'Y.Doc text extraction' },
			{ text: `markup:${ms(t.markup_build_ms)}`, title: 'Typst markup generation' },
			{ text: `compile:${ms(t.typst_compile_ms)}`, title: 'Typst compilation' }
		]
	};
}

export interface DepthReport {
	fix_widows: boolean;
	widow_max_lines: number;
	widows: number;
	pages: { page: number; lines: number }[];
}

const plural = (n: number, one: string) => `${n} ${one}${n === 1 ? '' : 's'}`;

/** The report's toggle text, e.g. "2 chapters left unresolved". */
export function reportSummary(report: DepthReport): string {
	const n = report.pages.length;
	return `${plural(n, 'chapter')} ${report.fix_widows ? 'left unresolved' : 'ending badly'}`;
}

export function reportNote(fixWidows: boolean): string {
	return fixWidows
		? 'Left alone: clearing these needs one paragraph in the chapter to give up its last line, and none of them can without tightening far enough to show.'
		: 'Turn on Fix widows to pull these last stray lines back.';
}

export function reportRow(entry: { page: number; lines: number }): { page: string; lines: string } {
	return { page: `p.${entry.page}`, lines: plural(entry.lines, 'line') };
}

/** The report a compile answered, kept only when it lists pages. */
export function keptReport(depth: DepthReport | null | undefined): DepthReport | null {
	return depth && Array.isArray(depth.pages) && depth.pages.length > 0 ? depth : null;
}

/** A stored scroll offset: a finite number of at least 0, else 0. */
export function storedOffset(text: string | null | undefined): number {
	const n = Number(text ?? '');
	return text !== null && text !== undefined && text.trim() !== '' && Number.isFinite(n) && n >= 0
		? n
		: 0;
}

/** The project setting that remembers the selected profile of a book. */
export function profileKey(bookId: number | null | undefined): string {
	return bookId ? `format_active_profile:${bookId}` : 'format_active_profile';
}

/** The last component of a path, after a slash or a backslash. */
export function fileNameOf(path: string): string {
	return path.split(/[\\/]/).pop() ?? path;
}

export function clampSidebar(width: number): number {
	return Math.min(600, Math.max(220, width));
}
