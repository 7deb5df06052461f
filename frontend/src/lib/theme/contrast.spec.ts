import { describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { contrastRatio, TEXT_CONTRAST } from './contrast';
import { themePresets, themeProperties, themeValue } from './theme';

const SURFACES = ['--tlw-bg-warm', '--tlw-bg', '--tlw-paper', '--tlw-bg-sidebar'];
// The stylesheet's own values (the tests run from the front end's folder).
const css = readFileSync('src/lib/styles/global.css', 'utf8');
const cssVar = (name: string) => new RegExp(`${name}:\\s*(#[0-9a-f]+)`).exec(css)![1];

describe('contrastRatio', () => {
	it.each([
		['#000000', '#ffffff', 21],
		['#ffffff', '#ffffff', 1],
		['#9e9891', '#faf8f5', 2.69],
		['#ffffff', '#5aa392', 2.96]
	])('%s on %s is %d', (a, b, ratio) => {
		expect(contrastRatio(a, b)).toBeCloseTo(ratio, 2);
	});
});

describe('themed text reads at 4.5:1 in every preset', () => {
	// What a window shows: the inline property when the preset sets one, else the stylesheet's.
	const shown = (overrides: Record<string, string>, name: string, cssName = name) =>
		themeProperties(overrides).get(name) ?? cssVar(cssName);

	it.each(themePresets.map((p) => [p.id, p.overrides] as const))(
		'%s: muted text on each surface',
		(_id, overrides) => {
			const muted = shown(overrides, '--tlw-text-muted');
			for (const surface of SURFACES) {
				const bg = themeValue(overrides, surface)!;
				expect(contrastRatio(muted, bg), `${muted} on ${bg}`).toBeGreaterThanOrEqual(TEXT_CONTRAST);
			}
		}
	);

	it.each(themePresets.map((p) => [p.id, p.overrides] as const))(
		'%s: text on the filled accent buttons',
		(_id, overrides) => {
			const text = shown(overrides, '--tlw-on-accent');
			const accent = themeValue(overrides, '--tlw-accent')!;
			expect(contrastRatio(text === '#fff' ? '#ffffff' : text, accent)).toBeGreaterThanOrEqual(
				TEXT_CONTRAST
			);
		}
	);

	it('keeps a colour that already reads, and the muted override the user chose', () => {
		expect(themeProperties({ '--tlw-text-muted': '#333333' }).get('--tlw-text-muted')).toBe(
			'#333333'
		);
		expect(themeValue({ '--tlw-text-muted': '#eeeeee' }, '--tlw-text-muted')).toBe('#eeeeee');
	});
});
