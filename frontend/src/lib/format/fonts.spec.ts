import { afterEach, describe, expect, it, vi } from 'vitest';
import { cssFamily, filterFonts, resetSystemFonts, systemFonts } from './fonts';

afterEach(() => resetSystemFonts());

describe('system fonts', () => {
	it('asks the back end once for every picker', async () => {
		const load = vi.fn(async () => ['Gentium', 'Liberation Serif']);
		const [a, b] = await Promise.all([systemFonts(load), systemFonts(load)]);
		expect(await systemFonts(load)).toEqual(['Gentium', 'Liberation Serif']);
		expect(a).toBe(b);
		expect(load).toHaveBeenCalledTimes(1);
	});

	it('logs a failure and leaves the list empty, without asking again', async () => {
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		const load = vi.fn(async () => {
			throw new Error('no engine');
		});
		expect(await systemFonts(load)).toEqual([]);
		expect(await systemFonts(load)).toEqual([]);
		expect(load).toHaveBeenCalledTimes(1);
		expect(error.mock.calls[0][0]).toBe('[fonts] failed to load system fonts:');
		error.mockRestore();
	});

	it.each([
		['', ['DejaVu Sans', 'Gentium Plus', 'Liberation Serif']],
		['SERIF', ['Liberation Serif']],
		[' plus ', ['Gentium Plus']],
		['Comic', []]
	])('filters by %j', (query, expected) => {
		expect(filterFonts(['DejaVu Sans', 'Gentium Plus', 'Liberation Serif'], query)).toEqual(
			expected
		);
	});

	it('quotes a family so a name cannot end the CSS value', () => {
		expect(cssFamily('Odd "Name"; color: red')).toBe('"Odd \\"Name\\"; color: red"');
	});
});
