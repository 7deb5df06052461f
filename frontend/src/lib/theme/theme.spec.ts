import { describe, expect, it } from 'vitest';
import { darken, lighten, mix, readColour } from './colour';
import {
	applyThemeOverrides,
	findThemePreset,
	isDarkTheme,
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
		['dark accent lightened 0.88', lighten('#5aa392', 0.88), '#ebf4f2'],
		['dark danger lightened 0.88', lighten('#d97770', 0.88), '#faefee'],
		['dark accent towards its background 0.85', mix('#5aa392', '#26231f', 0.85), '#2e3630'],
		['towards white is lightening', mix('#2d6a5e', '#ffffff', 0.88), lighten('#2d6a5e', 0.88)],
		['towards black is darkening', mix('#e5e1d9', '#000', 0.06), darken('#e5e1d9', 0.06)],
		['mixing 0 keeps the colour', mix('#5aa392', '#26231f', 0), '#5aa392'],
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

	it('derives the dark preset, with tints of its own background and the dark scheme', () => {
		const props = themeProperties(findThemePreset('dark')!.overrides);
		expect(props.size).toBe(18);
		expect(
			Object.fromEntries(
				[...props].filter(([k]) => /hover|light$|scheme$/.test(k) && k !== '--tlw-border-light')
			)
		).toEqual({
			'--tlw-accent-hover': '#488275',
			'--tlw-accent-light': '#2e3630',
			'--tlw-danger-light': '#41302b',
			'--tlw-bg-hover': '#312d28',
			'--tlw-color-scheme': 'dark'
		});
	});

	it.each([
		['default', {}, false, undefined, undefined],
		[
			'retro',
			findThemePreset('retro')!.overrides,
			false,
			lighten('#008080', 0.88),
			lighten('#ff0081', 0.88)
		],
		[
			'pastel',
			findThemePreset('pastel')!.overrides,
			false,
			lighten('#3f9e93', 0.88),
			lighten('#e07a7a', 0.88)
		],
		// Dark surfaces with the default accent and danger: the stylesheet's light tints would glare.
		[
			'dark without accent',
			{ '--tlw-bg': '#101010', '--tlw-text': '#eeeeee' },
			true,
			mix('#2d6a5e', '#101010', 0.85),
			mix('#b85450', '#101010', 0.85)
		],
		[
			'bold',
			findThemePreset('bold')!.overrides,
			false,
			lighten('#ff5722', 0.88),
			lighten('#d32f2f', 0.88)
		]
	])('%s: dark %s', (_, overrides, dark, accentLight, dangerLight) => {
		expect(isDarkTheme(overrides)).toBe(dark);
		const props = themeProperties(overrides);
		expect(props.get('--tlw-color-scheme')).toBe(dark ? 'dark' : undefined);
		expect(props.get('--tlw-accent-light')).toBe(accentLight);
		expect(props.get('--tlw-danger-light')).toBe(dangerLight);
	});

	it('leaves the root with exactly the overridden and derived variables', () => {
		const style = document.documentElement.style;
		applyThemeOverrides(findThemePreset('dark')!.overrides);
		expect(style.length).toBe(18);
		expect(style.getPropertyValue('--tlw-color-scheme')).toBe('dark');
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
