// The readability window's figures: grade labels, the comparison record read from a library book,
// the chapter chart's and the sentence charts' geometry, and the sentence charts' hit test.
import { tooltipBox } from './canvas';
import { largest } from './format';
import type { WeightedGrade } from './series';

export interface ReadabilityChapter {
	chapter_id: number;
	chapter_title: string;
	grade_level: number;
	total_words: number;
	sentence_grades: number[];
	sentence_starts: number[];
	sentence_texts: string[];
}

export interface ReadabilityAnalysis {
	manuscript_grade: number;
	manuscript_words: number;
	manuscript_sentences: number;
	manuscript_syllables: number;
	chapters: ReadabilityChapter[];
}

export interface ReadabilityComparison {
	title: string;
	author: string;
	manuscript_grade: number | null;
	chapters: WeightedGrade[];
}

/** The words a grade is described with. */
export function gradeLabel(g: number): string {
	if (g <= 0) {
		return 'Very easy';
	}
	if (g <= 5) {
		return 'Easy';
	}
	if (g <= 8) {
		return 'Standard';
	}
	if (g <= 12) {
		return 'Advanced';
	}
	return 'Very complex';
}

const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

/** The comparison record of a book's stored readability subset (already checked to hold a
 *  `chapters` list). */
export function readabilityComparison(
	book: { title?: unknown; author?: unknown },
	stored: { manuscript_grade?: unknown; chapters: unknown[] }
): ReadabilityComparison {
	return {
		title: typeof book.title === 'string' ? book.title : '',
		author: typeof book.author === 'string' ? book.author : '',
		manuscript_grade: typeof stored.manuscript_grade === 'number' ? stored.manuscript_grade : null,
		chapters: stored.chapters.map((c) => {
			const r = (c ?? {}) as Record<string, unknown>;
			return { grade_level: num(r.grade_level), total_words: num(r.total_words) };
		})
	};
}

// ---------------------------------------------------------------- chapter chart

export const CHAPTER_CHART = { top: 25, height: 200, bottom: 140, left: 40, right: 60, gap: 4 };
export const CHAPTER_CHART_HEIGHT = 365;

export interface ChapterChartLayout {
	width: number;
	barWidth: number;
	/** Top of the grade scale. */
	top: number;
}

/** The chapter chart's geometry for `n` chapters in a container `measured` wide (700 when unknown). */
export function chapterChartLayout(
	measured: number | undefined,
	grades: readonly number[],
	series: readonly number[]
): ChapterChartLayout {
	const n = grades.length;
	const container = measured && measured > 0 ? measured : 700;
	const width = Math.max(container, 40 + 60 + n * 61.6, 400);
	const barWidth = Math.max(6, (width - 100 - 4 * (n - 1)) / Math.max(1, n));
	let top = 12;
	if (series.length > 0) {
		top = Math.max(top, Math.ceil(largest(series)) + 2);
	}
	for (const g of grades) {
		top = Math.max(top, Math.ceil(g) + 2);
	}
	return { width, barWidth, top };
}

export const barLeft = (l: ChapterChartLayout, i: number): number =>
	CHAPTER_CHART.left + i * (l.barWidth + CHAPTER_CHART.gap);
export const gradeY = (l: ChapterChartLayout, v: number): number =>
	CHAPTER_CHART.top + CHAPTER_CHART.height * (1 - v / l.top);
/** A bar's height: the grade's share of the scale, never below 2 px. */
export const barHeight = (l: ChapterChartLayout, v: number): number =>
	Math.max(2, (v / l.top) * CHAPTER_CHART.height);

/** Where the comparison value's box goes: 14 below the point, or 8 above it when that would come
 *  within 12 of the bar's own label (the bar top minus 5). Answers the box's centre y. */
export function comparisonLabelY(pointY: number, barTop: number, boxHeight = 16): number {
	const below = pointY + 14 + boxHeight / 2;
	const labelY = barTop - 5;
	if (Math.abs(below - labelY) < 12) {
		return pointY - 8 - boxHeight / 2;
	}
	return below;
}

// ---------------------------------------------------------------- sentence charts

export const SENTENCE_CHART = { top: 25, height: 120, bottom: 30, left: 40, right: 15 };
export const SENTENCE_CHART_HEIGHT = 175;

export interface SentenceGeometry {
	width: number;
	drawWidth: number;
	step: number;
	/** The display range runs from 0 to `high`. */
	high: number;
	raw: readonly number[];
	smoothed: readonly number[];
}

/** A sentence chart's geometry for a container `measured` wide (700 when unknown). */
export function sentenceGeometry(
	measured: number | undefined,
	raw: readonly number[],
	smoothed: readonly number[]
): SentenceGeometry {
	const container = measured && measured > 0 ? measured : 700;
	const width = Math.max(container, 400);
	const drawWidth = width - SENTENCE_CHART.left - SENTENCE_CHART.right;
	const step = drawWidth / Math.max(raw.length - 1, 1);
	let high = 20;
	for (const v of smoothed) {
		high = Math.max(high, Math.ceil(v));
	}
	return { width, drawWidth, step, high, raw, smoothed };
}

export const sentenceX = (g: SentenceGeometry, k: number): number =>
	SENTENCE_CHART.left + k * g.step;
/** Values below 0 land under the chart area, unclamped. */
export const sentenceY = (g: SentenceGeometry, v: number): number =>
	SENTENCE_CHART.top + SENTENCE_CHART.height * (1 - v / g.high);

/** The sentence under (x, y): the nearest by x, when its plotted point is within 30 px. */
export function sentenceHit(g: SentenceGeometry, x: number, y: number): number | null {
	const k = Math.round((x - SENTENCE_CHART.left) / g.step);
	if (!(k >= 0 && k < g.smoothed.length)) {
		return null;
	}
	const dx = x - sentenceX(g, k);
	const dy = y - sentenceY(g, g.smoothed[k]);
	return Math.hypot(dx, dy) <= 30 ? k : null;
}

/** "Grade 7.2 - click to go", from the unsmoothed grade. */
export const sentenceTooltip = (grade: number): string => `Grade ${grade.toFixed(1)} - click to go`;

/** The sentence tooltip's box, `width` wide and 22 high: centred 8 above the point, 12 below it
 *  when there is no room above, kept 2 inside the canvas's left and right edges. */
export function tooltipLayout(x: number, y: number, width: number, canvasWidth: number) {
	const box = tooltipBox(
		x,
		y,
		width,
		22,
		{ width: canvasWidth, height: SENTENCE_CHART_HEIGHT },
		8,
		12,
		2
	);
	return { ...box, width };
}
