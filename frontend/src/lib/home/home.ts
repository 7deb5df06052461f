// The home page's rules that need no page: the delete confirmation, the backup interval field,
// the theme view's first choice and the settings view's fixed choices.
import type { Settings } from '$lib/settings/settings';

/** The project deletion: the lower-cased text is exactly "delete" (no blanks around it). */
export function projectDeleteConfirmed(text: string): boolean {
	return text.toLowerCase() === 'delete';
}

/** The backup interval typed in the field, as whole minutes: "7.5" is 7, "" or "x" is 0. */
export function backupIntervalFrom(text: string): number {
	const n = parseInt(text, 10);
	return Number.isFinite(n) ? n : 0;
}

/** The theme view's choice on opening: the stored preset, else "custom" with overrides, else "default". */
export function initialThemeChoice(settings: Settings): string {
	const preset = settings.themePreset;
	if (typeof preset === 'string' && preset !== '') {
		return preset;
	}
	return Object.keys(themeOverridesOf(settings)).length > 0 ? 'custom' : 'default';
}

/** The stored overrides when they are an object, else an empty map (a copy either way). */
export function themeOverridesOf(settings: Settings): Record<string, string> {
	const o = settings.themeOverrides;
	if (o === null || typeof o !== 'object' || Array.isArray(o)) {
		return {};
	}
	return Object.fromEntries(
		Object.entries(o as Record<string, unknown>).filter(
			(e): e is [string, string] => typeof e[1] === 'string'
		)
	);
}

export interface Choice<T> {
	value: T;
	label: string;
}

export const SPELL_LANGUAGES: readonly Choice<string>[] = [
	{ value: 'en_US', label: 'English (US)' },
	{ value: 'en_GB', label: 'English (UK)' }
];

export const TEXT_SIZES: readonly Choice<number>[] = [
	{ value: 0.85, label: 'Smaller' },
	{ value: 0.95, label: 'Small' },
	{ value: 1, label: 'Normal' },
	{ value: 1.1, label: 'Large' },
	{ value: 1.25, label: 'Larger' },
	{ value: 1.4, label: 'Extra Large' }
];

export const EDITOR_WIDTHS: readonly Choice<string>[] = [
	{ value: 'narrow', label: 'Narrow' },
	{ value: 'regular', label: 'Regular' },
	{ value: 'wide', label: 'Wide' }
];

export const LENGTH_UNITS: readonly Choice<string>[] = [
	{ value: 'in', label: 'Inches (in)' },
	{ value: 'mm', label: 'Millimetres (mm)' }
];

export type HomeView = 'projects' | 'palettes' | 'comparative' | 'themes' | 'settings';

export const HOME_VIEWS: readonly { id: HomeView; label: string; icon: string }[] = [
	{ id: 'projects', label: 'Projects', icon: 'bi-journal-text' },
	{ id: 'palettes', label: 'Word Palettes', icon: 'bi-palette2' },
	{ id: 'comparative', label: 'Comparative Works', icon: 'bi-bar-chart-line' },
	{ id: 'themes', label: 'Themes', icon: 'bi-brush' },
	{ id: 'settings', label: 'Settings', icon: 'bi-gear' }
];
