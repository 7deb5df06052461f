import { describe, expect, it } from 'vitest';
import { commitDecimal, formatDecimal, parseDecimal, stepDecimal } from './decimal';

describe('decimal field', () => {
	it.each([
		[1.5, 3, '1.5'],
		[0.87499, 3, '0.875'],
		[2, 1, '2'],
		[null, 3, '0'],
		[NaN, 3, '0']
	])('shows %s with %i decimals as %s', (value, decimals, text) => {
		expect(formatDecimal(value, decimals)).toBe(text);
	});

	it.each([
		['1.25', {}, 1.25],
		[' 1,5 ', {}, 1.5],
		['', {}, null],
		['-', {}, null],
		['1.2.3', {}, null],
		['12abc', {}, null],
		['abc', {}, null],
		['-3', {}, 0],
		['-3', { min: -5 }, -3],
		['9', { max: 5 }, 5],
		['.5', {}, 0.5]
	])('parses %j with %j as %s', (text, options, value) => {
		expect(parseDecimal(text, options)).toBe(value);
	});

	it.each([
		['a new value is the change', '2.5', 1.5, { text: '2.5', change: 2.5 }],
		['the same value is no change', '1.50', 1.5, { text: '1.5', change: null }],
		['text that is no number shows the value again', 'x', 1.5, { text: '1.5', change: null }],
		['a clamped value', '-2', 1.5, { text: '0', change: 0 }],
		['rounded for show, stored as typed', '1.23456', 1, { text: '1.235', change: 1.23456 }]
	])('commit: %s', (_name, text, current, expected) => {
		expect(commitDecimal(text, current)).toEqual(expected);
	});

	it.each([
		['up from the typed value', '1', 0.5, 1, { step: 0.25 }, { text: '1.25', change: 1.25 }],
		[
			'down from the current value when the text is no number',
			'x',
			0.5,
			-1,
			{ step: 0.25 },
			{ text: '0.25', change: 0.25 }
		],
		['down to the minimum', '0.1', 0.1, -1, { step: 0.25 }, { text: '0', change: 0 }],
		['up to the maximum', '4.9', 4.9, 1, { step: 0.25, max: 5 }, { text: '5', change: 5 }],
		[
			'a tenth step without float noise',
			'0.3',
			0.3,
			1,
			{ step: 0.1 },
			{ text: '0.4', change: 0.4 }
		],
		['the default step', '1', 1, 1, {}, { text: '1.063', change: 1.0625 }]
	] as const)('arrows: %s', (_name, text, current, dir, options, expected) => {
		expect(stepDecimal(text, current, dir, options)).toEqual(expected);
	});
});
