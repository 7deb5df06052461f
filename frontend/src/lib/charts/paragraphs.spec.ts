import { describe, expect, it } from 'vitest';
import {
	chartMinWidth,
	columnPercent,
	columnScale,
	columnTooltip,
	comparisonLine,
	overlayPoints,
	verdict
} from './paragraphs';

describe('paragraph verdicts and columns', () => {
	it.each([
		[0, 'Very uniform'],
		[24.9, 'Very uniform'],
		[25.0, 'Low variation'],
		[44.9, 'Low variation'],
		[45, 'Moderate variation'],
		[70, 'Good variation'],
		[99.9, 'Good variation'],
		[100.0, 'High variation']
	])('variation %s reads %s', (v, text) => {
		expect(verdict(v)).toBe(text);
	});

	it('keeps a 1-word paragraph at 3 % and scales to the comparison when it is larger', () => {
		const chapter = [{ word_count: 1 }, { word_count: 200 }];
		expect(columnPercent(1, columnScale(chapter, null))).toBe(3);
		expect(columnPercent(100, columnScale(chapter, null))).toBe(50);
		expect(columnScale(chapter, [{ word_count: 400 }])).toBe(400);
		expect(columnScale([], null)).toBe(1);
		expect([chartMinWidth(3), chartMinWidth(20)]).toEqual([300, 560]);
	});

	it('places the comparison overlay over the first k paragraphs', () => {
		const points = overlayPoints(
			[{ word_count: 50 }, { word_count: 100 }, { word_count: 10 }],
			2,
			400,
			100
		);
		expect(points).toEqual([
			{ x: 100, y: 105 },
			{ x: 300, y: 0 }
		]);
		expect(overlayPoints([{ word_count: 5 }], 4, 400, 10)).toEqual([{ x: 50, y: 105 }]);
		expect(overlayPoints([], 2, 400, 10)).toEqual([]);
		expect(overlayPoints([{ word_count: 5 }], 2, 9, 10)).toEqual([]);
	});

	it('writes the tooltip with the preview cut at 60, and the comparison line', () => {
		expect(columnTooltip({ word_count: 12, preview: 'a'.repeat(61) }, 0)).toEqual([
			'#1 - 12 words',
			'a'.repeat(60) + '...'
		]);
		expect(columnTooltip({ word_count: 1, preview: 'Short.' }, 4)).toEqual([
			'#5 - 1 words',
			'Short.'
		]);
		expect(comparisonLine({ total_paragraphs: 40, avg_length: 55.5, variation_pct: 61.2 })).toBe(
			'vs 40 paras, avg 55.5w, variation 61.2%'
		);
	});
});
