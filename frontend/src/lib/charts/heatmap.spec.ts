import { describe, expect, it } from 'vitest';
import {
	cellShade,
	entityIdsFromQuery,
	gridLayout,
	gridMax,
	parseColour,
	rgba,
	timelineLayout,
	typeLabel
} from './heatmap';

describe('the heat map query', () => {
	it.each([
		['3,x,5', [3, 5]],
		['3,,5', [3, 0, 5]],
		['', [0]],
		['12', [12]],
		[null, []]
	])('%j gives %j', (param, ids) => {
		expect(entityIdsFromQuery(param)).toEqual(ids);
	});
});

describe('entity colours', () => {
	it.each([
		['#2d6a5e', [45, 106, 94]],
		['2D6A5E', [45, 106, 94]],
		['#abc', [100, 100, 100]],
		['teal', [100, 100, 100]],
		['', [100, 100, 100]]
	])('%j reads as %j', (value, rgb) => {
		expect(parseColour(value)).toEqual(rgb);
	});

	it('writes the colour for the canvas', () => {
		expect(rgba(parseColour('nope'))).toBe('rgb(100, 100, 100)');
		expect(rgba([1, 2, 3], 0.5)).toBe('rgba(1, 2, 3, 0.5)');
		expect(typeLabel('character')).toBe('Character');
	});
});

describe('the chapter grid', () => {
	it.each([
		// frame width, chapters, column width
		[1190, 10, 80],
		[690, 10, 50],
		[1190, 100, 40], // never below 40: the frame scrolls
		[0, 3, 40]
	])('a frame %i wide with %i chapters has columns %i wide', (w, c, column) => {
		const l = gridLayout(w, c, 2);
		expect(l.column).toBe(column);
		expect(l.width).toBe(150 + c * column + 20);
		expect(l.height).toBe(80 + 2 * 36 + 20);
	});

	it('shades a cell by its share of the largest count', () => {
		expect(gridMax([[0, 0], [0]])).toBe(1);
		expect(cellShade(0, 1)).toEqual({ empty: true });
		// A single mention in the whole grid is the maximum: opacity 0.95, white text.
		const single = cellShade(1, gridMax([[0, 1]]));
		expect(single.empty === false && single.whiteText).toBe(true);
		expect(single.empty === false && single.opacity).toBeCloseTo(0.95);
		const half = cellShade(5, 10);
		expect(half.empty === false && half.whiteText).toBe(false);
		expect(half.empty === false && half.opacity).toBeCloseTo(0.525);
	});

	it('sizes the timeline with ticks between 1 and 4 px', () => {
		expect(timelineLayout(1190, 100, 3)).toEqual({
			tick: 4,
			width: 150 + 400 + 20,
			height: 30 + 120 + 20
		});
		expect(timelineLayout(1190, 8700, 1).tick).toBe(1);
		expect(timelineLayout(1190, 500, 1).tick).toBe(2);
		expect(timelineLayout(1190, 0, 1).width).toBe(170);
	});
});
