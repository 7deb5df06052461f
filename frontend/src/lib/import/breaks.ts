// The import window's chapter breaks: the list the author edits over the imported blocks (kept
// sorted by block), the detection methods to choose from, the chapters that look wrong, and the
// preview's zoom. Pure functions: each edit answers a new list.
import type { DetectedBreak, ImportBlock } from '$lib/api/records';

export const METHOD_OPTIONS: readonly { value: string; label: string }[] = [
	{ value: 'auto', label: 'Auto' },
	{ value: 'heading', label: 'Heading styles' },
	{ value: 'page_break', label: 'Page breaks' },
	{ value: 'pattern', label: '"Chapter N" pattern' },
	{ value: 'blank_lines', label: 'Blank-line gaps' }
];

export const METHOD_QUESTION = 'Re-running detection will discard your manual edits. Continue?';

const EXTENSION = /\.(docx|odt|epub)$/i;

/** "/a/The Long Road.docx" gives "The Long Road"; a path without a name "Imported manuscript". */
export function titleFromPath(path: string): string {
	const name = path.split(/[/\\]/).at(-1) ?? '';
	return name.replace(EXTENSION, '') || 'Imported manuscript';
}

/** "1 chapter", "2 chapters", "0 chapters". */
export function chapterCount(n: number): string {
	return `${n} ${n === 1 ? 'chapter' : 'chapters'}`;
}

/** The first `max` UTF-16 code units of `text`, one fewer when the cut would split a pair. */
function cutUnits(text: string, max: number): string {
	if (text.length <= max) {
		return text;
	}
	const last = text.charCodeAt(max - 1);
	return text.slice(0, last >= 0xd800 && last <= 0xdbff ? max - 1 : max);
}

function sorted(breaks: DetectedBreak[]): DetectedBreak[] {
	return [...breaks].sort((a, b) => a.blockIndex - b.blockIndex);
}

/**
 * Adds a manual break before block `index` (never before the first block), titled by the block's
 * text; answers the list unchanged when a break is already there or the block does not exist.
 */
export function addBreak(
	breaks: DetectedBreak[],
	blocks: readonly ImportBlock[],
	index: number
): DetectedBreak[] {
	if (index <= 0 || index >= blocks.length || breaks.some((b) => b.blockIndex === index)) {
		return breaks;
	}
	const title = cutUnits(blocks[index].text.trim(), 80) || `Chapter ${breaks.length + 1}`;
	return sorted([...breaks, { blockIndex: index, source: 'manual', title }]);
}

export function removeBreak(breaks: DetectedBreak[], index: number): DetectedBreak[] {
	return breaks.filter((b) => b.blockIndex !== index);
}

export function renameBreak(
	breaks: DetectedBreak[],
	index: number,
	title: string
): DetectedBreak[] {
	return breaks.map((b) => (b.blockIndex === index ? { ...b, title } : b));
}

/** The break starting at each block. */
export function breaksByBlock(
	breaks: readonly DetectedBreak[]
): ReadonlyMap<number, DetectedBreak> {
	return new Map(breaks.map((b) => [b.blockIndex, b]));
}

/** Whether switching the method must first ask, since it would drop the author's own breaks. */
export function methodChangeNeedsQuestion(
	breaks: readonly DetectedBreak[],
	method: string
): boolean {
	return method !== 'auto' && breaks.some((b) => b.source === 'manual');
}

/** Words of each block: maximal runs of characters other than whitespace. */
export function blockWordCounts(blocks: readonly ImportBlock[]): number[] {
	return blocks.map((b) => b.text.match(/[^\s]+/gu)?.length ?? 0);
}

export interface Problem {
	blockIndex: number;
	text: string;
}

const SHORT_WORDS = 200;
const LONG_WORDS = 15_000;

/**
 * The chapters to check: too short, too long (a missed break, perhaps), or without a usable title.
 * `wordCounts` are the blocks' counts from `blockWordCounts`.
 */
export function findProblems(
	breaks: readonly DetectedBreak[],
	wordCounts: readonly number[],
	locale?: string
): Problem[] {
	if (breaks.length === 0 || wordCounts.length === 0) {
		return [];
	}
	const list = sorted([...breaks]);
	const out: Problem[] = [];
	list.forEach((b, r) => {
		const end = r + 1 < list.length ? list[r + 1].blockIndex : wordCounts.length;
		let words = 0;
		for (let i = b.blockIndex; i < end; i++) {
			words += wordCounts[i] ?? 0;
		}
		if (words < SHORT_WORDS) {
			out.push({
				blockIndex: b.blockIndex,
				text: `“${b.title}” is unusually short (${words} words)`
			});
		} else if (words > LONG_WORDS) {
			const count = words.toLocaleString(locale);
			out.push({
				blockIndex: b.blockIndex,
				text: `“${b.title}” is unusually long (${count} words) — possibly missed a break`
			});
		}
		// A title of blanks is no title: the chapter would be made under "Chapter N".
		const title = b.title.trim();
		if ([...title].length < 2 && !title.toLowerCase().startsWith('chapter ')) {
			out.push({ blockIndex: b.blockIndex, text: `Chapter at block ${b.blockIndex} has no title` });
		}
	});
	return out;
}

/** "⚠ 1 thing to check", "⚠ 3 things to check". */
export function problemsHeading(n: number): string {
	return `⚠ ${n} ${n === 1 ? 'thing' : 'things'} to check`;
}

export const ZOOM_START = 0.85;
const ZOOM_MIN = 0.15;
const ZOOM_MAX = 1.6;
const ZOOM_STEP = 0.05;

/** The zoom after one wheel step: smaller when the wheel turns down (towards the author). */
export function zoomAfterWheel(zoom: number, deltaY: number): number {
	if (deltaY === 0) {
		return zoom;
	}
	const next = zoom + (deltaY > 0 ? -ZOOM_STEP : ZOOM_STEP);
	// Steps of 0.05 drift in binary; two decimals keep the figure and the limits exact.
	return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, Math.round(next * 100) / 100));
}

export function zoomLabel(zoom: number): string {
	return `${Math.round(zoom * 100)}%`;
}
