import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';
import SettingsView from '$lib/components/home/SettingsView.svelte';
import { homeStore } from '$lib/stores/home.svelte';

const SELECTS = [
	'Dictionary language',
	'Text size',
	'Text width',
	'Typing sounds',
	'Measurement unit'
];

function selectOf(container: HTMLElement, name: string): HTMLSelectElement {
	const row = [...container.querySelectorAll('label.setting-row')].find(
		(label) => label.querySelector('span')?.textContent === name
	);
	const select = row?.querySelector('select');
	if (!select) {
		throw new Error(`no select for ${name}`);
	}
	return select;
}

const showing = (select: HTMLSelectElement) => select.selectedOptions[0]?.textContent?.trim();

/** The text each select of the view shows, in the order of SELECTS. */
async function shown(settings: Record<string, unknown>): Promise<string[]> {
	homeStore.settings = settings;
	homeStore.soundSets = [{ id: 'typewriter', label: 'Typewriter' }];
	const { container } = render(SettingsView);
	await tick();
	return SELECTS.map((name) => showing(selectOf(container, name)) ?? '');
}

describe('the home settings selects', () => {
	afterEach(() => {
		cleanup();
		homeStore.settings = {};
		homeStore.soundSets = [];
	});

	it.each([
		[{}, ['English (US)', 'Normal', 'Regular', 'Off', 'Inches (in)']],
		[
			{
				spellLanguage: 'en_GB',
				uiScale: 1.25,
				editorWidth: 'wide',
				keySoundSet: 'typewriter',
				formatLengthUnit: 'mm'
			},
			['English (UK)', 'Larger', 'Wide', 'Typewriter', 'Millimetres (mm)']
		],
		// Values a hand-edited file or another release may hold: shown as they are, never as an
		// empty box.
		[
			{
				spellLanguage: 'de_DE',
				uiScale: 1.2,
				editorWidth: 'extra-wide',
				keySoundSet: 'marimba',
				formatLengthUnit: 'pt'
			},
			['de_DE', '1.2', 'extra-wide', 'marimba', 'pt']
		]
	])('show %j as %j', async (settings, texts) => {
		expect(await shown(settings)).toEqual(texts);
	});

	it('replaces a value it did not list once a listed one is chosen', async () => {
		homeStore.settings = { editorWidth: 'extra-wide' };
		const { container } = render(SettingsView);
		await tick();
		const select = selectOf(container, 'Text width');
		select.value = 'wide';
		await fireEvent.change(select);
		await tick();
		expect(homeStore.settings.editorWidth).toBe('wide');
		expect(showing(select)).toBe('Wide');
		expect([...select.options].map((o) => o.textContent?.trim())).toEqual([
			'Narrow',
			'Regular',
			'Wide'
		]);
	});
});
