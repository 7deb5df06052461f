import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { EntityConfigStore } from './entity-config.svelte';

const flush = () => new Promise((r) => setTimeout(r, 0));
const stored = (key: string) =>
	fakeBridge.calls
		.filter((c) => c.cmd === 'set_project_setting' && c.args.key === key)
		.map((c) => c.args.value);

describe('EntityConfigStore', () => {
	let settings: Record<string, string>;

	beforeEach(() => {
		fakeBridge.reset();
		settings = {
			entity_form_character: '[{"id":"a","label":"Eyes","type":"number"}]',
			entity_form_place: '{"not":"a list"}',
			entity_form_thing: 'not json'
		};
		fakeBridge.handler = (cmd, args) => {
			if (cmd === 'get_project_setting') {
				if (args.key === 'entity_form_other') {
					throw 'database is locked';
				}
				return settings[String(args.key)] ?? null;
			}
			return cmd === 'prune_entity_custom_field' ? 0 : null;
		};
		vi.spyOn(console, 'warn').mockImplementation(() => {});
	});

	it('reads the four forms in tab order; what cannot be read is empty', async () => {
		const store = new EntityConfigStore();
		await store.load();
		expect(fakeBridge.calls.map((c) => c.args.key)).toEqual([
			'entity_form_character',
			'entity_form_place',
			'entity_form_thing',
			'entity_form_other'
		]);
		expect(store.forms).toEqual({
			character: [{ id: 'a', label: 'Eyes', type: 'text', options: [] }],
			place: [],
			thing: [],
			other: []
		});
		expect(store.loading).toBe(false);
		expect(console.warn).toHaveBeenCalledWith(
			'[entity-config] load failed for',
			'other',
			'database is locked'
		);
	});

	it('stores the whole list after every change: add, each keystroke, type, options', async () => {
		const store = new EntityConfigStore();
		await store.load();
		store.active = 'place';
		store.addField();
		const id = store.fields[0].id;
		expect(id).toMatch(/^[0-9a-f-]{36}$/);
		store.setLabel(0, 'C');
		store.setLabel(0, 'Cl');
		store.setType(0, 'select');
		store.setOptions(0, 'hot\n\ncold');
		store.setType(0, 'text');
		await flush();
		expect(stored('entity_form_place')).toEqual([
			`[{"id":"${id}","label":"","type":"text","options":[]}]`,
			`[{"id":"${id}","label":"C","type":"text","options":[]}]`,
			`[{"id":"${id}","label":"Cl","type":"text","options":[]}]`,
			`[{"id":"${id}","label":"Cl","type":"select","options":[]}]`,
			`[{"id":"${id}","label":"Cl","type":"select","options":["hot","","cold"]}]`,
			`[{"id":"${id}","label":"Cl","type":"text","options":["hot","","cold"]}]`
		]);
	});

	it('removes a field: stores the rest and prunes its values', async () => {
		const store = new EntityConfigStore();
		await store.load();
		store.removeField(0);
		await flush();
		expect(stored('entity_form_character')).toEqual(['[]']);
		expect(fakeBridge.calls.filter((c) => c.cmd === 'prune_entity_custom_field')).toEqual([
			{ cmd: 'prune_entity_custom_field', args: { fieldId: 'a' } }
		]);
	});
});
