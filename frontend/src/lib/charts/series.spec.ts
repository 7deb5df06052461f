import { describe, expect, it } from 'vitest';
import { fitStream, smooth, standardisedSeries } from './series';

const range = <T = number>(n: number, f: (i: number) => T = (i) => i as T): T[] =>
	Array.from({ length: n }, (_, i) => f(i));

describe('fitting a comparison stream onto the manuscript', () => {
	it('compresses 3,000 lengths into 1,000 points, each the mean of 3', () => {
		const fitted = fitStream(range(3000), 1000);
		expect(fitted).toHaveLength(1000);
		expect(fitted.slice(0, 3)).toEqual([1, 4, 7]);
		expect(fitted[999]).toBe(2998);
	});

	it('stretches 500 lengths over 1,000 points, each length filling two', () => {
		const fitted = fitStream(
			range(500, (i) => i * 10),
			1000
		);
		expect(fitted.slice(0, 6)).toEqual([0, 0, 10, 10, 20, 20]);
		expect(fitted.slice(-2)).toEqual([4990, 4990]);
	});

	it('stretches by repeating entries when the stream is shorter in an uneven ratio', () => {
		expect(fitStream([2, 4, 6], 5)).toEqual([2, 2, 4, 4, 6]);
		expect(fitStream([], 3)).toEqual([0, 0, 0]);
	});
});

describe('the centred moving average', () => {
	const ones = range(40, () => 1);
	it.each([
		// window, index, how many points it averages
		[15, 20, 15], // 7 either side
		[15, 0, 8], // shrinks at the start
		[15, 39, 8], // and at the end
		[4, 20, 5], // an even window averages as the next odd one
		[5, 20, 5]
	])('window %i at index %i averages %i points', (w, i, count) => {
		// A single spike of `count × 1` shows how many points the mean took in.
		const spiked = ones.map((_, k) => (k === i ? 1 + count : 1));
		expect(smooth(spiked, w)[i]).toBeCloseTo(2);
	});

	it('leaves the values unchanged at 1 ("Off")', () => {
		expect(smooth([3, 9, 1], 1)).toEqual([3, 9, 1]);
	});

	it('averages five neighbours with readability smoothing 4', () => {
		expect(smooth([10, 0, 0, 0, 0, 0, 0], 4)).toEqual([10 / 3, 10 / 4, 10 / 5, 0, 0, 0, 0]);
	});
});

describe('the standardised comparison series', () => {
	const chapters = (n: number, words: number, grade: (i: number) => number = () => 0) =>
		range(n, (i) => ({ grade_level: grade(i), total_words: words }));

	it('gives manuscript chapter i the mean of comparison chapters 2i and 2i + 1', () => {
		const comparison = chapters(10, 1000, (j) => j * j);
		const { values, steps } = standardisedSeries(chapters(5, 2000), comparison);
		expect(values).toEqual(range(5, (i) => ((2 * i) ** 2 + (2 * i + 1) ** 2) / 2));
		// Touching neighbours (2i − 1 and 2i + 2) do not count.
		expect(steps[1].overlaps.map((o) => o.comparisonChapter)).toEqual([2, 3]);
	});

	it('weights by the comparison words that overlap', () => {
		// Manuscript halves against comparison chapters of 1/4 and 3/4 of their book.
		const { values } = standardisedSeries(
			[{ total_words: 50 }, { total_words: 50 }],
			[
				{ grade_level: 4, total_words: 100 },
				{ grade_level: 8, total_words: 300 }
			]
		);
		expect(values[0]).toBeCloseTo((4 * 100 + 8 * 100) / 200);
		expect(values[1]).toBe(8);
	});

	it('gives a chapter of 0 words 0, and an empty comparison an empty series', () => {
		const { values } = standardisedSeries(
			[{ total_words: 100 }, { total_words: 0 }, { total_words: 100 }],
			chapters(2, 500, () => 6)
		);
		expect(values).toEqual([6, 0, 6]);
		expect(standardisedSeries([{ total_words: 5 }], []).values).toEqual([]);
	});
});
