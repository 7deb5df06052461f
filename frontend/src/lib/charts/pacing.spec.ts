import { describe, expect, it } from 'vitest';
import {
	PACING,
	comparisonStream,
	pacingHit,
	pacingLayout,
	pacingSeries,
	pacingTooltip,
	pointX,
	smoothingText,
	valueY,
	zoomText
} from './pacing';

describe('the pacing series', () => {
	it('puts every sentence one after another and marks each chapter start', () => {
		const s = pacingSeries([
			{
				chapter_id: 4,
				chapter_title: 'A',
				sentence_lengths: [3, 1],
				sentence_starts: [0, 20],
				sentence_texts: ['One two three.']
			},
			{ chapter_id: 9, chapter_title: 'B', sentence_lengths: [] },
			{ chapter_id: 7, chapter_title: 'C', sentence_lengths: [5] }
		]);
		expect(s.points.map((p) => [p.chapterId, p.length, p.text, p.start])).toEqual([
			[4, 3, 'One two three.', 0],
			[4, 1, '', 20],
			[7, 5, '', 0]
		]);
		expect(s.marks.map((m) => m.index)).toEqual([0, 2, 2]);
		expect(pacingTooltip(s.points[1])).toBe('1 word — A');
		expect(pacingTooltip(s.points[0])).toBe('3 words — A');
	});

	it('streams the stored comparison lengths and skips chapters without them', () => {
		expect(comparisonStream([{ sentence_lengths: [1, 2] }, {}, { sentence_lengths: [3] }])).toEqual(
			[1, 2, 3]
		);
	});

	it('shows its controls as the window labels them', () => {
		expect([smoothingText(1), smoothingText(15), zoomText(0.05), zoomText(1)]).toEqual([
			'Off',
			'15 pt',
			'5%',
			'100%'
		]);
	});
});

describe('the pacing chart', () => {
	it.each([
		// container, points, zoom, canvas width
		[undefined, 10, 1, 800],
		[1000, 8700, 1, 60 + 8700 * 4],
		[1000, 8700, 0.05, 1800],
		[1200, 100, 1, 1200]
	])('is as wide as the larger of %s and 60 + %i × 4 × %s', (w, n, zoom, width) => {
		expect(pacingLayout(w, n, zoom, [1], null).width).toBeCloseTo(width);
	});

	it('scales to the larger of both smoothed series, rounded up, at least 1', () => {
		expect(pacingLayout(800, 3, 1, [2.2, 3.1], [4.5]).max).toBe(5);
		expect(pacingLayout(800, 3, 1, [0, 0], null).max).toBe(1);
	});

	it('counts the nearest point only within 40 px of where it is drawn', () => {
		const values = [10, 20, 10];
		const l = pacingLayout(800, 3, 1, values, null);
		const x = pointX(l, 1);
		const y = valueY(l, 20);
		expect(pacingHit(l, values, x + 5, y + 30)).toBe(1);
		expect(pacingHit(l, values, x, y + 41)).toBeNull();
		expect(pacingHit(l, values, PACING.left - 400, y)).toBeNull();
		// One point sits at the left edge.
		const single = pacingLayout(800, 1, 1, [5], null);
		expect(pacingHit(single, [5], PACING.left, valueY(single, 5))).toBe(0);
	});
});
