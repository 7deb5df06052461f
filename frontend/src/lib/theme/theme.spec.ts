import { describe, expect, it } from 'vitest';
import { darken, lighten, readColour } from './colour';
import {
	applyThemeOverrides,
	findThemePreset,
	themePresets,
	themeProperties,
	themeValue
} from './theme';

describe('colour maths', () => {
	it.each([
		['accent default darkened 0.2', darken('#2d6a5e', 0.2), '#24554b'],
		['accent default lightened 0.88', lighten('#2d6a5e', 0.88), '#e6edec'],
		['active default darkened 0.06 (a half rounds up)', darken('#e5e1d9', 0.06), '#d7d4cc'],
		['dark accent hover', darken('#5aa392', 0.2), '#488275'],
		['dark accent light', lighten('#5aa392', 0.88), '#ebf4f2'],
		['dark danger light', lighten('#d97770', 0.88), '#faefee'],
		['dark bg hover', darken('#34302b', 0.06), '#312d28'],
		['three digits', darken('#abc', 0.2), '#8896a3'],
		['no digits read as 0', darken('#zzz', 0.2), '#000000'],
		['leading digits only', lighten('12', 0), '#000012']
	])('%s', (_, got, expected) => {
		expect(got).toBe(expected);
	});

	it('reads channels from the leading hex digits', () => {
		expect(readColour('#2d6a5e')).toEqual([0x2d, 0x6a, 0x5e]);
		expect(readColour('ABC')).toEqual([0xaa, 0xbb, 0xcc]);
	});
});

describe('theme module', () => {
	it('has the five presets in order, each but default overriding all twelve', () => {
		expect(themePresets.map((p) => p.id)).toEqual(['default', 'dark', 'retro', 'pastel', 'bold']);
		expect(themePresets.map((p) => Object.keys(p.overrides).length)).toEqual([0, 12, 12, 12, 12]);
		expect(findThemePreset('retro')?.overrides['--tlw-accent']).toBe('#008080');
		expect(findThemePreset('custom')).toBeNull();
	});

	it('gives the override, else the default, else null', () => {
		expect(themeValue({ '--tlw-accent': '#ff0000' }, '--tlw-accent')).toBe('#ff0000');
		expect(themeValue({ '--tlw-accent': '' }, '--tlw-accent')).toBe('#2d6a5e');
		expect(themeValue(null, '--tlw-border')).toBe('#cac6bb');
		expect(themeValue(null, '--tlw-accent-hover')).toBeNull();
	});

	it('derives the dark preset', () => {
		const props = themeProperties(findThemePreset('dark')!.overrides);
		expect(props.size).toBe(17);
		expect(
			Object.fromEntries(
				[...props].filter(([k]) => /hover|light$/.test(k) && k !== '--tlw-border-light')
			)
		).toEqual({
			'--tlw-accent-hover': '#488275',
			'--tlw-accent-light': '#ebf4f2',
			'--tlw-danger-light': '#faefee',
			'--tlw-bg-hover': '#312d28'
		});
	});

	it('leaves the root with exactly the overridden and derived variables', () => {
		const style = document.documentElement.style;
		applyThemeOverrides(findThemePreset('dark')!.overrides);
		expect(style.length).toBe(17);
		applyThemeOverrides({ '--tlw-accent': '#2d6a5e', '--tlw-unknown': 'red', '--tlw-text': '' });
		expect([...Array.from({ length: style.length }, (_, i) => style.item(i))].sort()).toEqual([
			'--tlw-accent',
			'--tlw-accent-hover',
			'--tlw-accent-light',
			'--tlw-on-accent'
		]);
		expect(style.getPropertyValue('--tlw-accent-hover')).toBe('#24554b');
		applyThemeOverrides({});
		expect(style.length).toBe(0);
		applyThemeOverrides(null);
		expect(style.length).toBe(0);
	});
});
