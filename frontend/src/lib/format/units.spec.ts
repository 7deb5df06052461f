import { describe, expect, it } from 'vitest';
import { commitLength, lengthUnitOf, sizeLabel, toUnit, trimLabel } from './units';

describe('length fields', () => {
	it.each([
		['22.2 mm', '22.2', 1, 'mm', '22.2', 0.874],
		['-1 mm is the minimum', '-1', 1, 'mm', '0', 0],
		['letters', 'abc', 1, 'mm', '25.4', null],
		['the shown value again', '25.4', 1, 'mm', '25.4', null],
		['inches with a comma', '0,75', 1, 'in', '0.75', 0.75],
		['empty text', '  ', 0.625, 'in', '0.625', null]
	] as const)('%s', (_name, typed, current, unit, text, inches) => {
		const out = commitLength(typed, current, unit);
		expect(out.text).toBe(text);
		expect(out.inches === null ? null : Math.round(out.inches * 1000) / 1000).toBe(inches);
	});

	it('caps bleed at its maximum in the shown unit', () => {
		expect(commitLength('20', 0.125, 'mm', 13).inches).toBeCloseTo(13 / 25.4, 6);
	});

	it.each([
		[0.875, 'in', 0.875],
		[0.8749, 'in', 0.875],
		[0.875, 'mm', 22.2],
		[1, 'mm', 25.4]
	] as const)('%f inches shows as %s %f', (inches, unit, shown) => {
		expect(toUnit(inches, unit)).toBe(shown);
	});
});

describe('unit labels', () => {
	it.each([
		['in', '6″×9″', '6 × 9″'],
		['mm', '152×229mm', '152 × 229 mm']
	] as const)('%s', (unit, trim, size) => {
		expect(trimLabel(6, 9, unit)).toBe(trim);
		expect(sizeLabel(6, 9, unit)).toBe(size);
	});

	it.each([
		[{ formatLengthUnit: 'mm' }, 'mm'],
		[{ formatLengthUnit: 'in' }, 'in'],
		[{ formatLengthUnit: 'cm' }, 'in'],
		[{ formatLengthUnit: 3 }, 'in'],
		[{}, 'in']
	])('settings %j read as %s', (settings, unit) => {
		expect(lengthUnitOf(settings)).toBe(unit);
	});
});
