// The themes view: the working map of colour overrides and the choice (a preset id or "custom").
// Every change applies at once to this window; saving writes both keys to the settings file.
import { changeSettings, getSettings } from '$lib/settings/settings';
import { applyThemeOverrides, findThemePreset, type ThemeOverrides } from '$lib/theme/theme';
import { initialThemeChoice, themeOverridesOf } from '$lib/home/home';

export class ThemeStore {
	choice = $state('default');
	overrides = $state<ThemeOverrides>({});

	async load(): Promise<void> {
		const settings = await getSettings().catch(() => ({}));
		this.overrides = themeOverridesOf(settings);
		this.choice = initialThemeChoice(settings);
	}

	/** A preset replaces the map with a copy of its own; "custom" keeps the colours in force. */
	async choose(id: string): Promise<void> {
		this.choice = id;
		if (id !== 'custom') {
			this.overrides = { ...(findThemePreset(id)?.overrides ?? {}) };
		}
		this.apply();
		await this.save();
	}

	/** One colour while it is being picked: applied, not yet saved. */
	setColour(key: string, colour: string): void {
		this.overrides = { ...this.overrides, [key]: colour };
		this.apply();
	}

	async reset(key: string): Promise<void> {
		const next = { ...this.overrides };
		delete next[key];
		this.overrides = next;
		this.apply();
		await this.save();
	}

	async resetAll(): Promise<void> {
		this.overrides = {};
		this.apply();
		await this.save();
	}

	async save(): Promise<void> {
		try {
			await changeSettings({ themeOverrides: { ...this.overrides }, themePreset: this.choice });
		} catch (err) {
			console.error('[theme] saving failed:', err);
		}
	}

	private apply(): void {
		applyThemeOverrides(this.overrides);
	}
}

export const themeStore = new ThemeStore();
