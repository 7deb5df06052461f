import { describe, expect, it } from 'vitest';
import {
	CHAPTER_CHART,
	barHeight,
	chapterChartLayout,
	comparisonLabelY,
	gradeLabel,
	readabilityComparison,
	sentenceGeometry,
	sentenceHit,
	sentenceTooltip,
	sentenceX,
	sentenceY,
	tooltipLayout
} from './readability';

describe('grade labels', () => {
	it.each([
		[-1, 'Very easy'],
		[0, 'Very easy'],
		[0.1, 'Easy'],
		[5, 'Easy'],
		[8, 'Standard'],
		[8.1, 'Advanced'],
		[12, 'Advanced'],
		[12.1, 'Very complex']
	])('grade %s is %s', (g, label) => {
		expect(gradeLabel(g)).toBe(label);
	});
});

describe('the chapter chart', () => {
	it.each([
		// container, grades, series, width, bar width, scale top
		[undefined, [5, 6], [], 700, (700 - 104) / 2, 12],
		[300, [3], [], 400, 300, 12],
		[700, Array(20).fill(4), [], 100 + 20 * 61.6, (20 * 61.6 - 76) / 20, 12],
		[700, [14.2], [], 700, 600, 17],
		[700, [3], [15.5], 700, 600, 18]
	])('%s px with grades %j and series %j', (w, grades, series, width, bar, top) => {
		const l = chapterChartLayout(w, grades, series);
		expect(l.width).toBeCloseTo(width);
		expect(l.barWidth).toBeCloseTo(bar);
		expect(l.top).toBe(top);
	});

	it('draws a grade below 0 as a 2-pixel bar', () => {
		const l = chapterChartLayout(700, [-2, 6], []);
		expect(barHeight(l, -2)).toBe(2);
		expect(barHeight(l, 6)).toBe(100);
		expect(CHAPTER_CHART.top + CHAPTER_CHART.height).toBe(225);
	});

	it('moves the comparison value above its point when it would meet the bar label', () => {
		expect(comparisonLabelY(100, 200)).toBe(100 + 14 + 8);
		expect(comparisonLabelY(100, 127)).toBe(100 - 8 - 8);
	});

	it('reads the stored readability of a book, a missing count as 0', () => {
		expect(
			readabilityComparison(
				{ title: 'Shore', author: 'A. N.' },
				{
					manuscript_grade: 7.5,
					chapters: [{ grade_level: 6, total_words: 900 }, { grade_level: 8 }, null]
				}
			)
		).toEqual({
			title: 'Shore',
			author: 'A. N.',
			manuscript_grade: 7.5,
			chapters: [
				{ grade_level: 6, total_words: 900 },
				{ grade_level: 8, total_words: 0 },
				{ grade_level: 0, total_words: 0 }
			]
		});
	});
});

describe('the sentence charts', () => {
	it('plots a single sentence at the left edge and scales to at least 20', () => {
		const g = sentenceGeometry(undefined, [9], [9]);
		expect([g.width, g.drawWidth, g.high]).toEqual([700, 645, 20]);
		expect(sentenceX(g, 0)).toBe(40);
		expect(sentenceGeometry(500, [1, 30.2], [1, 30.2]).high).toBe(31);
	});

	it('hits the nearest point within 30 px only, and draws below-zero grades under the area', () => {
		const g = sentenceGeometry(455, [4, 10, -3], [4, 10, -3]);
		expect(g.step).toBe(200);
		const y = sentenceY(g, 10);
		expect(sentenceHit(g, 240 + 18, y + 24)).toBe(1); // 30 away exactly
		expect(sentenceHit(g, 240 + 18, y + 25)).toBeNull();
		expect(sentenceHit(g, 40 - 120, sentenceY(g, 4))).toBeNull();
		expect(sentenceY(g, -3)).toBeGreaterThan(25 + 120);
		expect(sentenceTooltip(7.25)).toBe('Grade 7.3 - click to go');
	});

	it.each([
		// point, box width, canvas width → box left and top
		[[300, 100], 80, 700, { left: 260, top: 70 }], // centred, 8 above
		[[300, 20], 80, 700, { left: 260, top: 32 }], // no room above: 12 below
		[[10, 100], 80, 700, { left: 2, top: 70 }], // kept 2 inside the left edge
		[[695, 100], 80, 700, { left: 618, top: 70 }] // and the right edge
	])('places the tooltip of a point at %j', ([x, y], w, canvas, box) => {
		expect(tooltipLayout(x, y, w, canvas)).toEqual({ ...box, width: w });
	});
});
