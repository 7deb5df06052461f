import { describe, expect, it } from 'vitest';
import {
	CHAPTER_HEADINGS_DEFAULTS,
	HEADINGS_DEFAULTS,
	SLOT_NAMES,
	TRIM_GROUPS,
	customTrim,
	recommendedMargins,
	sameTrim
} from './catalogue';

const r3 = (m: Record<string, number>) =>
	Object.fromEntries(Object.entries(m).map(([k, v]) => [k, Math.round(v * 1000) / 1000]));

describe('recommended margins', () => {
	it.each([
		['6 × 9', 6, 9, { top: 1, bottom: 0.875, outside: 0.625, inside: 0.875 }],
		[
			'A5 within the tolerance',
			5.85,
			8.25,
			{ top: 0.75, bottom: 0.875, outside: 0.625, inside: 0.75 }
		],
		['US Letter', 8.5, 11, { top: 1, bottom: 1, outside: 0.75, inside: 1 }],
		[
			'7 × 10, scaled from 6 × 9',
			7,
			10,
			{ top: 1.111, bottom: 0.972, outside: 0.694, inside: 0.972 }
		],
		['5 × 7.5 and not 5 × 8', 5, 7.5, { top: 0.5, bottom: 0.5, outside: 0.4, inside: 0.4 }],
		[
			'6 × 9.1, beyond the tolerance',
			6,
			9.1,
			{ top: 1.011, bottom: 0.885, outside: 0.632, inside: 0.885 }
		]
	])('%s', (_name, w, h, expected) => {
		expect(r3({ ...recommendedMargins(w, h) })).toEqual(expected);
	});
});

describe('trim sizes', () => {
	it.each([
		[6, 9, 6.04, 9.05, true],
		[6, 9, 6.06, 9, false],
		[6, 9, 6, 8.94, false],
		[5.83, 8.27, 5.8, 8.3, true]
	])('%f × %f matches %f × %f: %s', (w1, h1, w2, h2, expected) => {
		expect(sameTrim(w1, h1, w2, h2)).toBe(expected);
	});

	it('no two catalogue sizes count as the same trim, so at most one shows selected', () => {
		const sizes = TRIM_GROUPS.flatMap((g) => g.sizes);
		for (const [i, a] of sizes.entries()) {
			for (const b of sizes.slice(i + 1)) {
				expect(sameTrim(a.width, a.height, b.width, b.height), `${a.width}×${a.height}`).toBe(
					false
				);
			}
		}
	});

	it.each([
		['inches', 4, 6, 'in', { width: 4, height: 6 }],
		['millimetres', 152.4, 228.6, 'mm', { width: 6, height: 9 }],
		['exactly 2 inches', 2, 2, 'in', { width: 2, height: 2 }],
		['1.5 inches wide', 1.5, 9, 'in', null],
		['40 mm wide', 40, 229, 'mm', null],
		['an empty side', null, 9, 'in', null],
		['not a number', NaN, 9, 'in', null],
		['infinite', Infinity, 9, 'in', null]
	] as const)('a custom size in %s', (_name, w, h, unit, expected) => {
		const got = customTrim(w, h, unit);
		expect(got && { width: +got.width.toFixed(3), height: +got.height.toFixed(3) }).toEqual(
			expected
		);
	});
});

describe('defaults', () => {
	it('give each heading level its own size and style', () => {
		expect(
			[2, 3, 4].map((n) => [HEADINGS_DEFAULTS[`h${n}_size_pt`], HEADINGS_DEFAULTS[`h${n}_style`]])
		).toEqual([
			[16, 'bold'],
			[13, 'bold'],
			[11, 'italic']
		]);
		expect(Object.keys(HEADINGS_DEFAULTS)).toHaveLength(1 + 3 * 11);
	});

	it('name the twelve slots in side, band, position order', () => {
		expect(SLOT_NAMES.slice(0, 4)).toEqual([
			'verso_header_left',
			'verso_header_center',
			'verso_header_right',
			'verso_footer_left'
		]);
		expect(new Set(SLOT_NAMES).size).toBe(12);
		expect(SLOT_NAMES[11]).toBe('recto_footer_right');
	});

	it('keep the image of all chapters unset', () => {
		expect(CHAPTER_HEADINGS_DEFAULTS.image_default_id).toBeNull();
	});
});
