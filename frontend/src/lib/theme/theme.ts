// The themeable colours: twelve variables in four groups, five presets, and four variables derived
// from three of them. Overrides live in the settings file and are applied as inline custom
// properties on the document root; the global stylesheet holds every default. A theme whose text is
// lighter than its background is dark: its light tints are taken towards the background instead of
// white, and the page's native controls (spin buttons, check boxes, scroll bars) are drawn dark.
import { darken, lighten, mix } from './colour';
import { luminance, readableOn, textOnFill } from './contrast';

export type ThemeOverrides = Record<string, string>;

export interface ThemeVar {
	key: string;
	label: string;
	def: string;
}

export interface ThemeGroup {
	title: string;
	vars: ThemeVar[];
}

export interface ThemePreset {
	id: string;
	name: string;
	overrides: ThemeOverrides;
}

export const themeGroups: readonly ThemeGroup[] = [
	{
		title: 'Surfaces',
		vars: [
			{ key: '--tlw-bg-warm', label: 'Background', def: '#faf8f5' },
			{ key: '--tlw-bg', label: 'Accent background', def: '#ffffff' },
			{ key: '--tlw-paper', label: 'Editor / Secondary Background', def: '#fffef9' },
			{ key: '--tlw-bg-sidebar', label: 'Side panels', def: '#f5f2ed' },
			{ key: '--tlw-bg-active', label: 'Active', def: '#e5e1d9' }
		]
	},
	{
		title: 'Text',
		vars: [
			{ key: '--tlw-text', label: 'Primary text', def: '#2d2a26' },
			{ key: '--tlw-text-secondary', label: 'Secondary text', def: '#6b6560' },
			{ key: '--tlw-text-muted', label: 'Muted text', def: '#9e9891' }
		]
	},
	{
		title: 'Accent',
		vars: [{ key: '--tlw-accent', label: 'Accent', def: '#2d6a5e' }]
	},
	{
		title: 'Semantic & borders',
		vars: [
			{ key: '--tlw-danger', label: 'Danger', def: '#b85450' },
			{ key: '--tlw-border', label: 'Border', def: '#cac6bb' },
			{ key: '--tlw-border-light', label: 'Border light', def: '#eeeae4' }
		]
	}
];

const themeVars: readonly ThemeVar[] = themeGroups.flatMap((g) => g.vars);

/** A preset from its colours in the order of `themeVars`. */
function preset(id: string, name: string, colours: string[]): ThemePreset {
	const overrides: ThemeOverrides = {};
	colours.forEach((c, i) => {
		overrides[themeVars[i].key] = c;
	});
	return { id, name, overrides };
}

export const themePresets: readonly ThemePreset[] = [
	{ id: 'default', name: 'Default', overrides: {} },
	preset('dark', 'Dark', [
		'#1c1a18',
		'#26231f',
		'#211e1b',
		'#211f1c',
		'#34302b',
		'#ece7df',
		'#b3aa9e',
		'#847c70',
		'#5aa392',
		'#d97770',
		'#3a352f',
		'#2e2a26'
	]),
	preset('retro', 'Retro', [
		'#c3c3c3',
		'#e1e1e1',
		'#f1f1f1',
		'#b8b8b8',
		'#aaaaaa',
		'#000000',
		'#3f3f46',
		'#818181',
		'#008080',
		'#ff0081',
		'#818181',
		'#a8a8a8'
	]),
	preset('pastel', 'Pastel', [
		'#fcf9ea',
		'#ffffff',
		'#fffdf6',
		'#badfdb',
		'#ffbdbd',
		'#44403b',
		'#77706a',
		'#a39b92',
		'#3f9e93',
		'#e07a7a',
		'#dcd6c2',
		'#ece7d6'
	]),
	preset('bold', 'Bold', [
		'#f5f5f5',
		'#ffffff',
		'#ffffff',
		'#eaeaea',
		'#76abae',
		'#303841',
		'#5c656e',
		'#8b939b',
		'#ff5722',
		'#d32f2f',
		'#d8d8d8',
		'#e9e9e9'
	])
];

/** How far a light tint is taken from its colour towards the surface it lies on. */
const TINT = 0.88;
/**
 * On a dark surface the tint keeps a little more of its colour so that it shows, while the colour
 * itself still reads on it at about the contrast it has on its light tint.
 */
const DARK_TINT = 0.85;

/** A light background of `colour`: towards white, or towards the background in a dark theme. */
function tint(colour: string, overrides: ThemeOverrides | null | undefined): string {
	return isDarkTheme(overrides)
		? mix(colour, themeValue(overrides, '--tlw-bg')!, DARK_TINT)
		: lighten(colour, TINT);
}

/**
 * Derived variables: name, source variable, and how it follows from the theme. A tint is also
 * derived in a dark theme whose source keeps its default, since the stylesheet's is a light one.
 */
const DERIVED: readonly {
	key: string;
	from: string;
	tint?: boolean;
	make: (c: string, overrides: ThemeOverrides | null | undefined) => string;
}[] = [
	{ key: '--tlw-accent-hover', from: '--tlw-accent', make: (c) => darken(c, 0.2) },
	{ key: '--tlw-accent-light', from: '--tlw-accent', tint: true, make: tint },
	{ key: '--tlw-danger-light', from: '--tlw-danger', tint: true, make: tint },
	{ key: '--tlw-bg-hover', from: '--tlw-bg-active', make: (c) => darken(c, 0.06) }
];

/** The colour scheme native controls are drawn in; only a dark theme sets it. */
const SCHEME = '--tlw-color-scheme';

/** The surfaces that muted text stands on. */
const SURFACES = ['--tlw-bg-warm', '--tlw-bg', '--tlw-paper', '--tlw-bg-sidebar'];
const MUTED = '--tlw-text-muted';
const ON_ACCENT = '--tlw-on-accent';

/** Muted text as shown: the chosen colour, brought to a readable contrast on every surface. */
export function mutedTextColour(overrides: ThemeOverrides | null | undefined): string {
	return readableOn(
		themeValue(overrides, MUTED)!,
		SURFACES.map((k) => themeValue(overrides, k)!)
	);
}

/** Whether the theme's primary text is lighter than its background. */
export function isDarkTheme(overrides: ThemeOverrides | null | undefined): boolean {
	return (
		luminance(themeValue(overrides, '--tlw-text')!) > luminance(themeValue(overrides, '--tlw-bg')!)
	);
}

/** The text colour of the filled accent buttons. */
export function onAccentColour(overrides: ThemeOverrides | null | undefined): string {
	return textOnFill(themeValue(overrides, '--tlw-accent')!);
}

export function findThemePreset(id: string): ThemePreset | null {
	return themePresets.find((p) => p.id === id) ?? null;
}

/** The override for `key` when present and not empty, else its default; null for other names. */
export function themeValue(
	overrides: ThemeOverrides | null | undefined,
	key: string
): string | null {
	const v = overrides?.[key];
	if (typeof v === 'string' && v !== '') {
		return v;
	}
	return themeVars.find((t) => t.key === key)?.def ?? null;
}

/**
 * The inline properties `overrides` gives the root: each overridden variable unchanged, plus the
 * variables derived from it. Entries under other names are left out. Muted text is the exception:
 * while it or a surface is overridden it is set to its readable form (the stylesheet's default is
 * already readable on the default surfaces), and an overridden accent also sets the text colour
 * of the accent buttons.
 */
export function themeProperties(overrides: ThemeOverrides | null | undefined): Map<string, string> {
	const out = new Map<string, string>();
	const given = (key: string) => {
		const v = overrides?.[key];
		return typeof v === 'string' && v !== '' ? v : null;
	};
	for (const v of themeVars) {
		const value = given(v.key);
		if (value !== null) {
			out.set(v.key, value);
		}
	}
	const dark = isDarkTheme(overrides);
	for (const d of DERIVED) {
		const source = given(d.from) ?? (d.tint && dark ? themeValue(overrides, d.from) : null);
		if (source !== null) {
			out.set(d.key, d.make(source, overrides));
		}
	}
	if (dark) {
		out.set(SCHEME, 'dark');
	}
	if ([MUTED, ...SURFACES].some((k) => given(k) !== null)) {
		out.set(MUTED, mutedTextColour(overrides));
	}
	if (given('--tlw-accent') !== null) {
		out.set(ON_ACCENT, onAccentColour(overrides));
	}
	return out;
}

/** Sets the overridden and derived variables on the document root and removes all others. */
export function applyThemeOverrides(overrides: ThemeOverrides | null | undefined): void {
	if (typeof document === 'undefined') {
		return;
	}
	const style = document.documentElement.style;
	const props = themeProperties(overrides);
	const keys = [...themeVars.map((v) => v.key), ...DERIVED.map((d) => d.key), ON_ACCENT, SCHEME];
	for (const key of keys) {
		const value = props.get(key);
		if (value === undefined) {
			style.removeProperty(key);
		} else {
			style.setProperty(key, value);
		}
	}
}
