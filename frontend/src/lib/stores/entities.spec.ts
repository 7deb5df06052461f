import { beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { EntitiesStore } from './entities.svelte';

const flush = () => new Promise((r) => setTimeout(r, 0));
const commands = () => fakeBridge.calls.map((c) => [c.cmd, c.args]);

describe('EntitiesStore', () => {
	let scan: unknown;

	beforeEach(() => {
		fakeBridge.reset();
		scan = [
			{ chapter_id: 1, entity_counts: [], total: 3 },
			{ chapter_id: 2, entity_counts: [], total: 0 }
		];
		fakeBridge.handler = (cmd) => {
			switch (cmd) {
				case 'create_entity':
					return 9;
				case 'get_entities':
					return [{ id: 9, name: 'Mara', visible: true }];
				case 'scan_all_chapters':
					if (scan instanceof Error) {
						throw scan.message;
					}
					return scan;
				default:
					return null;
			}
		};
		vi.spyOn(console, 'warn').mockImplementation(() => {});
	});

	it('creates a character with subtitle, age and the non-blank aliases in order, then refreshes', async () => {
		const store = new EntitiesStore();
		const editor = { clearSpellCache: vi.fn(), rescan: vi.fn() };
		store.editor = () => editor;
		await store.create('Mara', 'character', '', '', {
			subtitle: 'keeper',
			age: '30',
			aliases: [' Ma ', '  ', 'Marie']
		});
		await flush();
		expect(commands()).toEqual([
			['create_entity', { name: 'Mara', entityType: 'character', description: '', color: null }],
			['set_entity_subtitle', { id: 9, subtitle: 'keeper' }],
			['set_entity_age', { id: 9, age: '30' }],
			['add_alias', { entityId: 9, alias: 'Ma' }],
			['add_alias', { entityId: 9, alias: 'Marie' }],
			['get_entities', {}],
			['scan_all_chapters', {}]
		]);
		expect(store.mentionTotals).toEqual({ 1: 3 });
		expect([editor.clearSpellCache.mock.calls.length, editor.rescan.mock.calls.length]).toEqual([
			1, 1
		]);
	});

	it('sends no age for another type and keeps the old totals when the scan fails', async () => {
		const store = new EntitiesStore();
		await store.load();
		scan = new Error('Command scan_all_chapters not found');
		await store.create('Harbour', 'place', '', '#6a4c2d', { subtitle: '', age: '30', aliases: [] });
		await flush();
		expect(fakeBridge.calls.some((c) => c.cmd === 'set_entity_age')).toBe(false);
		expect(store.mentionTotals).toEqual({ 1: 3 });
	});

	it('turns visibility over for a listed entity only', async () => {
		const store = new EntitiesStore();
		await store.load();
		await store.toggleVisible(9);
		await store.toggleVisible(4);
		expect(fakeBridge.calls.filter((c) => c.cmd === 'set_entity_visible')).toEqual([
			{ cmd: 'set_entity_visible', args: { id: 9, visible: false } }
		]);
	});
});
