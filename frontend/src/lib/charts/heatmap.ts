// The heat map window's figures: the ids in the route's query, entity colours, and the sizes and
// shades of the chapter grid and the sentence timeline.

export interface HeatmapEntity {
	id: number;
	name: string;
	color: string;
	entity_type: string;
}

export interface HeatmapData {
	chapters: { id: number; title: string }[];
	entities: HeatmapEntity[];
	chapter_grid: number[][];
	sentence_grid: number[][];
	sentence_chapter_breaks: number[];
	total_sentences: number;
}

/** The ids of the `entities` parameter: pieces split at ","; an empty piece is 0 (no entity has
 *  it), pieces that are not numbers are dropped; no parameter gives no ids. */
export function entityIdsFromQuery(param: string | null): number[] {
	if (param === null) {
		return [];
	}
	const ids: number[] = [];
	for (const piece of param.split(',')) {
		const n = Number(piece);
		if (Number.isFinite(n)) {
			ids.push(n);
		}
	}
	return ids;
}

/** "#rrggbb" (the "#" optional, any letter case) as red, green and blue; any other value is grey
 *  100, 100, 100. */
export function parseColour(value: string | null | undefined): [number, number, number] {
	const m = /^#?([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})$/i.exec(value ?? '');
	if (!m) {
		return [100, 100, 100];
	}
	return [parseInt(m[1], 16), parseInt(m[2], 16), parseInt(m[3], 16)];
}

export const rgba = ([r, g, b]: [number, number, number], a = 1): string =>
	a === 1 ? `rgb(${r}, ${g}, ${b})` : `rgba(${r}, ${g}, ${b}, ${a})`;

export const GRID = { label: 150, header: 80, row: 36, right: 20, bottom: 20 };
export const TIMELINE = { label: 150, header: 30, row: 40, right: 20, bottom: 20 };

/** The frame width a drawing is laid out for (its measured width, 0 when unknown). */
const frame = (w: number | undefined) => (w && w > 0 ? w : 0);

/** The chapter grid's column width and canvas size: columns between 40 and 80 px. */
export function gridLayout(measured: number | undefined, chapters: number, entities: number) {
	const column = chapters > 0 ? Math.max(40, Math.min(80, (frame(measured) - 190) / chapters)) : 0;
	return {
		column,
		width: GRID.label + chapters * column + GRID.right,
		height: GRID.header + entities * GRID.row + GRID.bottom
	};
}

/** The shade of a grid cell with `n` mentions on a scale to `max`. */
export function cellShade(
	n: number,
	max: number
): { empty: true } | { empty: false; opacity: number; whiteText: boolean } {
	if (n <= 0) {
		return { empty: true };
	}
	return { empty: false, opacity: 0.1 + (0.85 * n) / max, whiteText: n / max > 0.5 };
}

/** The largest count of the grid, at least 1. */
export function gridMax(grid: readonly (readonly number[])[]): number {
	let m = 1;
	for (const row of grid) {
		for (const n of row) {
			if (n > m) {
				m = n;
			}
		}
	}
	return m;
}

/** The sentence timeline's tick width and canvas size: ticks between 1 and 4 px. */
export function timelineLayout(measured: number | undefined, sentences: number, entities: number) {
	const tick = sentences > 0 ? Math.max(1, Math.min(4, (frame(measured) - 190) / sentences)) : 1;
	return {
		tick,
		width: TIMELINE.label + sentences * tick + TIMELINE.right,
		height: TIMELINE.header + entities * TIMELINE.row + TIMELINE.bottom
	};
}

/** "character" → "Character". */
export const typeLabel = (t: string): string => (t ? t[0].toUpperCase() + t.slice(1) : '');
