// The paragraph window's figures: the verdict on a chapter's variation, column heights, the
// comparison overlay's points and the texts of a column.
import { firstChars } from './format';

export interface Paragraph {
	word_count: number;
	char_start?: number;
	preview?: string;
	monotonous?: boolean;
}

export interface ParagraphChapter {
	chapter_id: number;
	chapter_title: string;
	paragraphs: Paragraph[];
	total_paragraphs: number;
	avg_length: number;
	variation_pct: number;
}

export const COLUMN_CHART_HEIGHT = 210;

/** The verdict on a chapter's `variation_pct`. */
export function verdict(variation: number): string {
	if (variation < 25) {
		return 'Very uniform';
	}
	if (variation < 45) {
		return 'Low variation';
	}
	if (variation < 70) {
		return 'Moderate variation';
	}
	if (variation < 100) {
		return 'Good variation';
	}
	return 'High variation';
}

const biggest = (ps: readonly { word_count: number }[] | undefined): number =>
	Math.max(1, ...(ps ?? []).map((p) => p.word_count));

/** The scale's top: the chapter's largest paragraph and, when compared, the comparison chapter's. */
export function columnScale(
	chapter: readonly { word_count: number }[],
	comparison: readonly { word_count: number }[] | null
): number {
	return comparison ? Math.max(biggest(chapter), biggest(comparison)) : biggest(chapter);
}

/** A column's height in percent of the chart: never below 3 %. */
export const columnPercent = (words: number, scale: number): number =>
	Math.max(3, (words / scale) * 100);

/** Minimum width of a chapter's chart: 28 px a paragraph, 300 in all. */
export const chartMinWidth = (count: number): number => Math.max(300, count * 28);

/** The overlay's points over a chart `width` wide: the comparison's first k paragraphs, point j at
 *  the middle of the j-th of k equal parts; none when either side is empty or the chart too narrow. */
export function overlayPoints(
	comparison: readonly { word_count: number }[],
	k: number,
	width: number,
	scale: number
): { x: number; y: number }[] {
	if (comparison.length === 0 || k < 1 || width < 10) {
		return [];
	}
	return comparison.slice(0, k).map((p, j) => ({
		x: ((j + 0.5) * width) / k,
		y: (1 - p.word_count / scale) * COLUMN_CHART_HEIGHT
	}));
}

/** The tooltip of paragraph `index` (from 0): its number and count, and the preview cut at 60. */
export function columnTooltip(p: Paragraph, index: number): [string, string] {
	const preview = p.preview ?? '';
	const cut = Array.from(preview).length > 60 ? firstChars(preview, 60) + '...' : preview;
	return [`#${index + 1} - ${p.word_count} words`, cut];
}

/** The line shown after a chapter's figures with the comparison chapter at the same index. */
export const comparisonLine = (c: {
	total_paragraphs: number;
	avg_length: number;
	variation_pct: number;
}): string => `vs ${c.total_paragraphs} paras, avg ${c.avg_length}w, variation ${c.variation_pct}%`;
