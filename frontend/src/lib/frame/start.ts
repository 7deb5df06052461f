// What the root layout does once per document load: apply the stored interface scale and theme
// colours, and start the main window's own tasks. Nothing here waits for anything else.
import type { Settings } from '$lib/settings/settings';
import type { ThemeOverrides } from '$lib/theme/theme';

const BASE_FONT_PX = 14;

/** The interface scale of `settings`: `uiScale` as a number, 1 when missing, no number or 0. */
export function uiScale(settings: Settings): number {
	const n = Number(settings.uiScale);
	return settings.uiScale === undefined ||
		settings.uiScale === null ||
		!Number.isFinite(n) ||
		n === 0
		? 1
		: n;
}

/** The root element's font size for `settings`, e.g. "17.5px" for a scale of 1.25. */
export function rootFontSize(settings: Settings): string {
	return `${+(BASE_FONT_PX * uiScale(settings)).toFixed(4)}px`;
}

/** A window counts as the main window when its label is "main" or cannot be read. */
export function isMainWindow(readLabel: () => string): boolean {
	try {
		return readLabel() === 'main';
	} catch {
		return true;
	}
}

export interface FrameStart {
	getSettings(): Promise<Settings>;
	applyThemeOverrides(overrides: ThemeOverrides): void;
	currentLabel(): string;
	/** Started in the main window only (the update check). */
	onMainWindow?: () => void;
	root: HTMLElement;
}

/** Applies the stored look when the settings arrive (failures leave the defaults) and starts
 *  the main window's tasks at once. Resolves when the look has been applied or given up. */
export function startFrame(f: FrameStart): Promise<void> {
	const look = f
		.getSettings()
		.then((settings) => {
			f.root.style.fontSize = rootFontSize(settings);
			const overrides = settings.themeOverrides;
			f.applyThemeOverrides(
				overrides && typeof overrides === 'object' ? (overrides as ThemeOverrides) : {}
			);
		})
		.catch(() => {});
	if (isMainWindow(f.currentLabel)) {
		f.onMainWindow?.();
	}
	return look;
}
