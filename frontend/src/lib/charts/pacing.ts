// The pacing window's series and geometry: every sentence of the book as one point, the chart's
// size at a zoom, the scale, and the pointer test.
import { largest, words } from './format';

/** A chapter of the pacing analysis. */
export interface PacingChapter {
	chapter_id: number;
	chapter_title: string;
	sentence_lengths: number[];
	sentence_starts?: number[];
	sentence_texts?: string[];
}

export interface PacingPoint {
	length: number;
	chapterId: number;
	chapterTitle: string;
	text: string;
	start: number;
}

export interface PacingSeries {
	points: PacingPoint[];
	/** Index of each chapter's first point. */
	marks: { index: number; title: string }[];
}

/** The sentences of all chapters one after another, in chapter order. */
export function pacingSeries(chapters: readonly PacingChapter[]): PacingSeries {
	const points: PacingPoint[] = [];
	const marks: PacingSeries['marks'] = [];
	for (const ch of chapters) {
		marks.push({ index: points.length, title: ch.chapter_title });
		const lengths = ch.sentence_lengths ?? [];
		for (let i = 0; i < lengths.length; i++) {
			points.push({
				length: lengths[i],
				chapterId: ch.chapter_id,
				chapterTitle: ch.chapter_title,
				text: ch.sentence_texts?.[i] ?? '',
				start: ch.sentence_starts?.[i] ?? 0
			});
		}
	}
	return { points, marks };
}

/** All stored sentence lengths of the comparison book one after another. */
export function comparisonStream(stored: readonly { sentence_lengths?: unknown }[]): number[] {
	const out: number[] = [];
	for (const ch of stored) {
		if (Array.isArray(ch?.sentence_lengths)) {
			for (const n of ch.sentence_lengths) {
				if (typeof n === 'number') {
					out.push(n);
				}
			}
		}
	}
	return out;
}

export const PACING = { left: 50, right: 20, top: 30, bottom: 60, plotHeight: 380 } as const;
export const PACING_HEIGHT = PACING.top + PACING.plotHeight + PACING.bottom;

export interface PacingLayout {
	width: number;
	plotWidth: number;
	step: number;
	/** Top of the vertical scale. */
	max: number;
}

/** The chart's geometry for `n` points in a container `measured` wide (800 when unknown). */
export function pacingLayout(
	measured: number | undefined,
	n: number,
	zoom: number,
	series: readonly number[],
	comparison: readonly number[] | null
): PacingLayout {
	const container = measured && measured > 0 ? measured : 800;
	const width = Math.max(container, 60 + n * 4 * zoom);
	const plotWidth = width - PACING.left - PACING.right;
	const step = plotWidth / (n > 1 ? n - 1 : 1);
	const max = Math.max(
		1,
		Math.ceil(largest(series, 0)),
		comparison ? Math.ceil(largest(comparison, 0)) : 0
	);
	return { width, plotWidth, step, max };
}

export const pointX = (l: PacingLayout, i: number): number => PACING.left + i * l.step;
export const valueY = (l: PacingLayout, v: number): number =>
	PACING.top + PACING.plotHeight * (1 - v / l.max);

/** The point under the pointer: the nearest by x, when it exists and lies within 40 px. */
export function pacingHit(
	l: PacingLayout,
	values: readonly number[],
	x: number,
	y: number
): number | null {
	const i = Math.round((x - PACING.left) / l.step);
	if (!(i >= 0 && i < values.length)) {
		return null;
	}
	const dx = x - pointX(l, i);
	const dy = y - valueY(l, values[i]);
	return dx * dx + dy * dy <= 40 * 40 ? i : null;
}

/** "12 words — Chapter One", n being the raw length. */
export const pacingTooltip = (p: PacingPoint): string => `${words(p.length)} — ${p.chapterTitle}`;

/** The zoom shown as a percentage: 0.05 → "5%". */
export const zoomText = (zoom: number): string => `${Math.round(zoom * 100)}%`;
/** The smoothing shown: "Off" at 1, else "15 pt". */
export const smoothingText = (s: number): string => (s <= 1 ? 'Off' : `${s} pt`);
