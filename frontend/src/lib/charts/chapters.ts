// The chapter window's figures: summary cards, reading times, the slots and bar widths of its bar
// charts, and the rows of the breakdown table.
import { cutTitle, oneDecimal, thousands } from './format';

export const MANUSCRIPT_COLOUR = '#2d6a5e';
export const COMPARISON_COLOUR = '#a85a04';
export const DIALOGUE_COLOUR = '#5a3a82';
export const COMPARISON_DIALOGUE_COLOUR = '#e8a35c';

/** One chapter's statistics as the chapter analysis answers them. */
export interface ChapterStats {
	chapter_id: number;
	chapter_title: string;
	total_words: number;
	dialogue_words: number;
	narrative_words: number;
	sentence_count: number;
	paragraph_count: number;
	avg_sentence_length: number;
	longest_sentence: number;
	unique_words: number;
	vocabulary_density: number;
}

/** m minutes as "m" and "m", or "hh mm" from an hour on: 120 → "2h 0m". */
export function formatMinutes(m: number): string {
	const h = Math.floor(m / 60);
	return h > 0 ? `${h}h ${m % 60}m` : `${m}m`;
}

/** Minutes to read `words` at `wpm` words a minute, rounded up. */
export const readMinutes = (words: number, wpm: number): number =>
	wpm > 0 ? Math.ceil(words / wpm) : 0;

const percent = (part: number, whole: number): number =>
	whole > 0 ? Math.round((part / whole) * 100) : 0;

/** The six summary cards, as [label, value]. */
export function summaryCards(chapters: readonly ChapterStats[], wpm: number): [string, string][] {
	const c = chapters.length;
	const total = chapters.reduce((a, ch) => a + (ch.total_words || 0), 0);
	const dialogue = chapters.reduce((a, ch) => a + (ch.dialogue_words || 0), 0);
	const avgSentence =
		c > 0 ? chapters.reduce((a, ch) => a + (ch.avg_sentence_length || 0), 0) / c : 0;
	return [
		['Total Words', thousands(total)],
		['Reading Time', formatMinutes(readMinutes(total, wpm))],
		['Chapters', String(c)],
		['Dialogue', `${percent(dialogue, total)}%`],
		['Avg Words/Chapter', thousands(c > 0 ? total / c : 0)],
		['Avg Sentence Length', oneDecimal(avgSentence)]
	];
}

export const BREAKDOWN_COLUMNS = [
	'Chapter',
	'Words',
	'Read Time',
	'Dialogue',
	'Narrative',
	'Dlg %',
	'Sentences',
	'Avg Sent Len',
	'Longest Sent',
	'Paragraphs',
	'Unique Words',
	'Vocab %'
];

/** One row of the breakdown table, cells in column order. */
export function breakdownRow(ch: ChapterStats, wpm: number): string[] {
	return [
		ch.chapter_title,
		thousands(ch.total_words),
		`${readMinutes(ch.total_words, wpm)}m`,
		thousands(ch.dialogue_words),
		thousands(ch.narrative_words),
		`${percent(ch.dialogue_words, ch.total_words)}%`,
		String(ch.sentence_count),
		oneDecimal(ch.avg_sentence_length),
		String(ch.longest_sentence),
		String(ch.paragraph_count),
		thousands(ch.unique_words),
		`${(ch.vocabulary_density * 100).toFixed(0)}%`
	];
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The container width a chart is laid out for: 600 when it cannot be measured. */
export const chartWidth = (measured: number | undefined): number =>
	measured && measured > 0 ? measured : 600;

export interface BarLayout {
	slots: number;
	barWidth: number;
	/** Space between two slots. */
	gap: number;
	/** One bar, or two bars and the pixel between them. */
	slotWidth: number;
	canvasWidth: number;
	left: number;
}

export const BAR_PLOT_HEIGHT = 220;
export const BAR_CANVAS_HEIGHT = 330;
export const GROUPED_CANVAS_HEIGHT = 340;

/** Slots: one per chapter, or with a comparison on and not empty the longer of the two lists. */
export const slotCount = (manuscript: number, comparison: number | null): number =>
	comparison ? Math.max(manuscript, comparison) : manuscript;

/** The single-value bar chart's geometry for a container `w` wide. */
export function barLayout(w: number, slots: number, compare: boolean): BarLayout {
	const n = Math.max(1, slots);
	const barWidth = compare ? clamp((w - 100) / (n * 2.5), 28, 46.8) : clamp((w - 80) / n, 44.8, 78);
	const gap = compare ? Math.max(10, 0.7 * barWidth) : 6;
	const slotWidth = compare ? barWidth * 2 + 1 : barWidth;
	const canvasWidth = Math.max(w, 70 + slots * (slotWidth + gap));
	return { slots, barWidth, gap, slotWidth, canvasWidth, left: 50 };
}

/** The narrative-and-dialogue chart's geometry: two bars a slot, four with the comparison. */
export function groupedLayout(w: number, slots: number, compare: boolean): BarLayout {
	const n = Math.max(1, slots);
	const barWidth = compare
		? clamp((w - 100) / (n * 5), 28, 39)
		: clamp((w - 100) / (n * 2.5), 28, 46.8);
	const bars = compare ? 4 : 2;
	const slotWidth = bars * barWidth + (bars - 1);
	const gap = 1.4 * barWidth;
	const canvasWidth = Math.max(w, 80 + slots * (slotWidth + gap));
	return { slots, barWidth, gap, slotWidth, canvasWidth, left: 60 };
}

/** The x of slot i's left edge. */
export const slotX = (l: BarLayout, i: number): number => l.left + i * (l.slotWidth + l.gap);

/** The label under a slot: the manuscript chapter's title, else the comparison chapter's (in the
 *  comparison colour), else "#" and the slot number; cut at 22 characters. */
export function slotLabel(
	i: number,
	manuscript: readonly { chapter_title: string }[],
	comparison: readonly { chapter_title?: string }[] | null
): { text: string; comparison: boolean } {
	if (i < manuscript.length) {
		return { text: cutTitle(manuscript[i].chapter_title, 22), comparison: false };
	}
	const title = comparison?.[i]?.chapter_title;
	if (typeof title === 'string') {
		return { text: cutTitle(title, 22), comparison: true };
	}
	return { text: `#${i + 1}`, comparison: false };
}

/** Narrative and dialogue shares of a chapter, in whole-number-ready percentages. */
export function shares(ch: {
	total_words: number;
	narrative_words: number;
	dialogue_words: number;
}): [number, number] {
	if (!(ch.total_words > 0)) {
		return [0, 0];
	}
	return [(ch.narrative_words / ch.total_words) * 100, (ch.dialogue_words / ch.total_words) * 100];
}
