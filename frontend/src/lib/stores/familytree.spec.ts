import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { FamilyTreeStore } from './familytree.svelte';
import { toastStore } from './toasts.svelte';

const person = (id: number, name: string) => ({
	id,
	name,
	entity_type: 'character',
	description: '',
	color: '#2d6a5e',
	subtitle: '',
	age: '',
	primary_photo_id: null
});

const stored = JSON.stringify({
	nodes: [
		{ id: 'tn_a', type: 'character', position: { x: 0, y: 0 }, data: { characterId: 1 } },
		{ id: 'tn_b', type: 'character', position: { x: 0, y: 260 }, data: { characterId: 2 } }
	],
	edges: [
		{
			id: 'te_1',
			type: 'family',
			source: 'tn_a',
			target: 'tn_b',
			data: { kind: 'parent', label: '' }
		}
	],
	viewport: { x: 0, y: 0, zoom: 1 }
});

const sent = (cmd: string) => fakeBridge.calls.filter((c) => c.cmd === cmd);
const lastToast = () => toastStore.toasts.at(-1)?.message;

describe('FamilyTreeStore', () => {
	let failing: Set<string>;
	let settings: Record<string, unknown>;
	let characters: ReturnType<typeof person>[];
	let trees: { id: number; name: string }[];

	beforeEach(() => {
		fakeBridge.reset();
		failing = new Set();
		settings = {};
		characters = [
			person(1, 'Ada'),
			person(2, 'Bram'),
			{ ...person(3, 'Quay'), entity_type: 'place' }
		];
		trees = [
			{ id: 10, name: 'Tree 1' },
			{ id: 11, name: 'Tree 2' }
		];
		fakeBridge.handler = (cmd, args) => {
			if (failing.has(cmd)) {
				throw 'no answer';
			}
			switch (cmd) {
				case 'get_entities':
					return characters;
				case 'list_family_trees':
					return trees;
				case 'get_family_tree':
					return { id: args.id, name: 'T', data: stored };
				case 'get_project_setting':
					return settings[args.key as string] ?? null;
				case 'create_family_tree':
					trees = [...trees, { id: 12, name: args.name as string }];
					return 12;
				case 'delete_entity':
					characters = characters.filter((c) => c.id !== args.id);
					return null;
				default:
					return null;
			}
		};
		vi.spyOn(console, 'error').mockImplementation(() => {});
	});

	afterEach(() => {
		vi.useRealTimers();
		vi.restoreAllMocks();
	});

	it('opens the remembered tree with its panels, writing the settings only once started', async () => {
		settings = {
			family_trees_active_id: '11',
			family_trees_left_open: '1',
			family_trees_right_open: '0'
		};
		const store = new FamilyTreeStore();
		await store.start();
		expect(store.activeId).toBe(11);
		expect([store.leftOpen, store.rightOpen]).toEqual([true, false]);
		expect(store.characters.map((c) => c.name)).toEqual(['Ada', 'Bram']);
		expect(store.nodes.map((n) => n.id)).toEqual(['tn_a', 'tn_b']);
		expect(sent('set_project_setting').map((c) => [c.args.key, c.args.value])).toEqual([
			['family_trees_active_id', '11'],
			['family_trees_left_open', '1'],
			['family_trees_right_open', '0']
		]);
	});

	it.each([
		['a name, not an id', { family_trees_active_id: 'Tree 2', family_trees_left_open: 'yes' }],
		['an id of no tree', { family_trees_active_id: '99', family_trees_right_open: true }]
	])('falls back to the first tree and closed panels for %s', async (_, values) => {
		settings = values;
		const store = new FamilyTreeStore();
		await store.start();
		expect(store.activeId).toBe(10);
		expect([store.leftOpen, store.rightOpen]).toEqual([false, false]);
	});

	it('never saves a tree opened while the characters cannot be read', async () => {
		vi.useFakeTimers();
		failing.add('get_entities');
		const store = new FamilyTreeStore();
		await store.start();
		expect(lastToast()).toBe('Failed to load tree');
		expect(store.nodes).toEqual([]);
		expect(store.loadFailed).toBe(true);
		store.viewport = { x: 40, y: 0, zoom: 1 };
		store.changed();
		store.placeCharacter(1, { x: 0, y: 0 });
		await vi.advanceTimersByTimeAsync(1000);
		await store.leave();
		expect(sent('update_family_tree_data')).toEqual([]);

		// Once the characters answer again, the next tree opens whole and saves as usual.
		failing.clear();
		await store.open(11);
		expect(store.nodes).toHaveLength(2);
		store.changed();
		await vi.advanceTimersByTimeAsync(500);
		expect(sent('update_family_tree_data').map((c) => c.args.id)).toEqual([11]);
	});

	it('saves 500 ms after the last change, and a pending save at once when another tree opens', async () => {
		vi.useFakeTimers();
		const store = new FamilyTreeStore();
		await store.start();
		store.placeCharacter(2, { x: 25, y: 140 });
		await vi.advanceTimersByTimeAsync(300);
		store.changed();
		await vi.advanceTimersByTimeAsync(300);
		expect(sent('update_family_tree_data')).toEqual([]);
		await store.open(11);
		const saves = sent('update_family_tree_data');
		expect(saves.map((c) => c.args.id)).toEqual([10]);
		const data = JSON.parse(saves[0].args.data as string);
		expect(data.nodes.at(-1)).toMatchObject({
			type: 'character',
			position: { x: 32, y: 260 },
			data: { characterId: 2 }
		});
		await vi.advanceTimersByTimeAsync(1000);
		expect(sent('update_family_tree_data')).toHaveLength(1);
	});

	it('makes "Tree 3" after Tree 1 and Tree 2, opens it and opens the left panel', async () => {
		const store = new FamilyTreeStore();
		await store.start();
		await store.createTree();
		expect(sent('create_family_tree').map((c) => c.args.name)).toEqual(['Tree 3']);
		expect(store.activeId).toBe(12);
		expect(store.leftOpen).toBe(true);
	});

	it('shows a refused connection and adds nothing; an allowed one becomes a family line', async () => {
		const store = new FamilyTreeStore();
		await store.start();
		expect(
			store.connectionLine({
				source: 'tn_a',
				sourceHandle: 'top',
				target: 'tn_b',
				targetHandle: 'top'
			})
		).toBeNull();
		expect(lastToast()).toBe('A card’s top can only connect to a parent’s bottom.');
		expect(
			store.connectionLine({
				source: 'tn_a',
				sourceHandle: 'bottom',
				target: 'tn_b',
				targetHandle: 'top'
			})
		).toMatchObject({
			type: 'family',
			data: { kind: 'parent', label: '' }
		});
	});

	it('drops a deleted character’s cards and lines from the open tree', async () => {
		const store = new FamilyTreeStore();
		await store.start();
		await store.deleteCharacterClick(2);
		expect(sent('delete_entity')).toEqual([]);
		await store.deleteCharacterClick(2);
		expect(sent('delete_entity').map((c) => c.args.id)).toEqual([2]);
		expect(store.nodes.map((n) => n.id)).toEqual(['tn_a']);
		expect(store.edges).toEqual([]);
	});

	it.each([
		['a name of spaces', 'entity', { name: '   ' }, 'update_entity', 'Ada'],
		['a new name', 'entity', { name: '  Adah ' }, 'update_entity', 'Adah']
	] as const)('sends the stored name for %s', async (_, what, value, cmd, name) => {
		const store = new FamilyTreeStore();
		await store.start();
		await store.editCharacter(what, store.characters[0], value);
		expect(sent(cmd)[0].args).toMatchObject({ id: 1, name, entityType: 'character' });
	});

	it('shows a failed editor command with its action', async () => {
		failing.add('set_entity_age');
		const store = new FamilyTreeStore();
		await store.start();
		await store.editCharacter('age', store.characters[0], { text: ' 30 ' });
		expect(lastToast()).toBe("Couldn't save age: no answer");
	});
});
