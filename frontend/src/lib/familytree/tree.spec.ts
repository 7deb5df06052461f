import { afterEach, describe, expect, it, vi } from 'vitest';
import {
	checkConnection,
	clearOfLeftPanel,
	MESSAGES,
	newTreeId,
	nameToSend,
	nextTreeName,
	readTree,
	searchCharacters,
	snapToGrid,
	screenToFlow,
	writeTree
} from './tree';
import { TwoClickConfirm } from './confirm.svelte';

describe('the generation grid', () => {
	it.each([
		[
			{ x: 25, y: 140 },
			{ x: 32, y: 260 }
		],
		[
			{ x: 7, y: 120 },
			{ x: 0, y: 0 }
		],
		[
			{ x: -9, y: -131 },
			{ x: -16, y: -260 }
		],
		[
			{ x: 8, y: 130 },
			{ x: 16, y: 260 }
		]
	])('%o lands on %o', (p, expected) => {
		expect(snapToGrid(p)).toEqual(expected);
	});

	it('converts a drop point through the viewport before snapping', () => {
		const flow = screenToFlow({ x: 150, y: 400 }, { x: 100, y: 50 }, { x: 0, y: 90, zoom: 2 });
		expect(flow).toEqual({ x: 25, y: 130 });
		expect(snapToGrid(flow)).toEqual({ x: 32, y: 260 });
	});
});

describe('opening a tree under the tree list', () => {
	const at = (x: number) => ({ position: { x, y: 0 } });
	it.each([
		{
			name: 'a card at the left edge moves clear',
			view: { x: 0, y: 5, zoom: 1 },
			cards: [at(0), at(400)],
			open: true,
			x: 304
		},
		{
			name: 'zoom is taken into account',
			view: { x: 100, y: 0, zoom: 0.5 },
			cards: [at(-200)],
			open: true,
			x: 404
		},
		{
			name: 'cards already clear stay',
			view: { x: 310, y: 0, zoom: 1 },
			cards: [at(0)],
			open: true,
			x: 310
		},
		{
			name: 'a closed list covers nothing',
			view: { x: 0, y: 0, zoom: 1 },
			cards: [at(0)],
			open: false,
			x: 0
		},
		{ name: 'an empty tree stays', view: { x: 0, y: 0, zoom: 1 }, cards: [], open: true, x: 0 }
	])('$name', ({ view, cards, open, x }) => {
		expect(clearOfLeftPanel(view, cards, open)).toEqual({ ...view, x });
	});
});

describe('the connection rule', () => {
	const positions = new Map([
		['a', { x: 0, y: 0 }],
		['b', { x: 400, y: 0 }],
		['c', { x: 0, y: 260 }],
		['d', { x: 200, y: 260 }],
		['e', { x: 0, y: 520 }],
		['far', { x: 600, y: 100 }]
	]);
	const refused = (message: string) => ({ ok: false, message });
	const kind = (k: string) => ({ ok: true, kind: k });

	it.each([
		['top to top', 'c', 'top', 'a', 'top', refused(MESSAGES.tops)],
		['bottom to bottom', 'a', 'bottom', 'c', 'bottom', refused(MESSAGES.bottoms)],
		['left to bottom', 'a', 'left', 'c', 'bottom', refused(MESSAGES.side)],
		['bottom to right', 'a', 'bottom', 'c', 'right', refused(MESSAGES.side)],
		['sides across generations', 'a', 'right', 'c', 'left', refused(MESSAGES.sideGeneration)],
		['bottom at 260 to top at 260', 'c', 'bottom', 'd', 'top', refused(MESSAGES.generation)],
		[
			'a child top to a parent one row below',
			'a',
			'top',
			'c',
			'bottom',
			refused(MESSAGES.generation)
		],
		['0 to 520 as a parent line', 'a', 'bottom', 'e', 'top', kind('parent')],
		['drawn upward from the child', 'e', 'top', 'a', 'bottom', kind('parent')],
		['sides in one generation', 'a', 'right', 'b', 'left', kind('spouse')],
		['two sides of one card', 'a', 'left', 'a', 'right', kind('spouse')],
		['a missing handle, cards wide apart', 'a', null, 'far', 'top', kind('spouse')],
		['a missing handle, cards one above the other', 'a', 'bottom', 'c', null, kind('parent')],
		['a card of unknown place is not checked', 'a', 'right', 'gone', 'left', kind('spouse')]
	])('%s', (_, source, sourceHandle, target, targetHandle, verdict) => {
		expect(checkConnection({ source, sourceHandle, target, targetHandle }, positions)).toEqual(
			verdict
		);
	});
});

describe('stored trees', () => {
	const stored = JSON.stringify({
		nodes: [
			{ id: 'tn_a', type: 'character', position: { x: 0, y: 0 }, data: { characterId: 1 } },
			{ id: 'tn_gone', type: 'character', position: { x: 200, y: 0 }, data: { characterId: 9 } },
			{ id: 'tn_none', type: 'character', position: { x: 400, y: 0 }, data: {} },
			{ id: 'tn_b', type: 'character', position: { x: 0, y: 260 }, data: { characterId: 2 } }
		],
		edges: [
			{ id: 'te_1', source: 'tn_a', target: 'tn_b', data: { kind: 'parent', label: '' } },
			{ id: 'te_2', source: 'tn_gone', target: 'tn_b' },
			{ id: 'te_3', source: 'tn_a', target: 'tn_none' }
		],
		viewport: { x: 10, y: 20, zoom: 0.5 }
	});

	it('keeps only cards of current characters and lines between kept cards', () => {
		const d = readTree(stored, new Set([1, 2]));
		expect(d.nodes.map((n) => n.id)).toEqual(['tn_a', 'tn_b']);
		expect(d.edges.map((e) => e.id)).toEqual(['te_1']);
		expect(d.viewport).toEqual({ x: 10, y: 20, zoom: 0.5 });
	});

	it.each([
		['text that is not JSON', '{"nodes": ['],
		['nodes that are not a list', '{"nodes": {"id": "tn_a"}, "edges": 3}'],
		['no text at all', '']
	])('%s opens as an empty tree', (_, text) => {
		expect(readTree(text, new Set([1]))).toEqual({
			nodes: [],
			edges: [],
			viewport: { x: 0, y: 0, zoom: 1 }
		});
	});

	it('writes nodes, edges and viewport in order without what the canvas adds while it runs', () => {
		const text = writeTree(
			[
				{
					id: 'tn_a',
					type: 'character',
					position: { x: 0, y: 0 },
					data: { characterId: 1 },
					measured: { width: 180 },
					selected: true
				}
			],
			[
				{
					id: 'te_1',
					type: 'family',
					source: 'tn_a',
					target: 'tn_a',
					sourceHandle: 'left',
					targetHandle: 'right',
					data: { kind: 'spouse', label: '' },
					selected: false
				}
			],
			{ x: 1, y: 2, zoom: 1 }
		);
		const back = JSON.parse(text);
		expect(Object.keys(back)).toEqual(['nodes', 'edges', 'viewport']);
		expect(Object.keys(back.nodes[0])).toEqual(['id', 'type', 'position', 'data']);
		expect(back.edges[0]).not.toHaveProperty('selected');
		expect(readTree(text, new Set([1])).edges).toHaveLength(1);
	});
});

describe('names, ids and search', () => {
	it.each([
		[['Tree 1', 'Tree 2'], 'Tree 3'],
		[['Tree 2', 'tree 1', 'Tree 1 '], 'Tree 1'],
		[[], 'Tree 1']
	])('after %o comes %s', (names, next) => {
		expect(nextTreeName(names)).toBe(next);
	});

	it('makes ids of the prefix, 8 random and 4 time characters', () => {
		expect(
			newTreeId(
				'tn_',
				() => 0.5,
				() => 1_700_000_000_000
			)
		).toMatch(/^tn_i0{7}[0-9a-z]{4}$/);
		expect(newTreeId('te_')).toMatch(/^te_[0-9a-z]{12}$/);
	});

	it('finds characters by name or subtitle, ignoring case and outer spaces', () => {
		const people = [
			{ name: 'Ada Vell', subtitle: 'eldest daughter' },
			{ name: 'Bram', subtitle: null },
			{ name: 'Corin', subtitle: 'court mage' }
		];
		expect(searchCharacters(people, '  VELL ').map((c) => c.name)).toEqual(['Ada Vell']);
		expect(searchCharacters(people, 'mage').map((c) => c.name)).toEqual(['Corin']);
		expect(searchCharacters(people, ' ')).toHaveLength(3);
	});
});

describe('character editor commits', () => {
	it.each([
		['   ', 'Ada', null],
		[' Ada ', 'Ada', null],
		[' Adah ', 'Ada', 'Adah']
	])('the name %j over %j sends %j', (typed, stored, expected) => {
		expect(nameToSend(typed, stored)).toBe(expected);
	});
});

describe('two-click confirmation', () => {
	afterEach(() => {
		vi.useRealTimers();
	});

	it('confirms within 4 seconds, and only marks again after that', () => {
		vi.useFakeTimers();
		const c = new TwoClickConfirm();
		expect(c.click(7)).toBe(false);
		expect(c.pending).toBe(7);
		vi.advanceTimersByTime(3999);
		expect(c.click(7)).toBe(true);
		expect(c.pending).toBeNull();

		expect(c.click(7)).toBe(false);
		vi.advanceTimersByTime(4001);
		expect(c.pending).toBeNull();
		expect(c.click(7)).toBe(false);
		expect(c.pending).toBe(7);
	});

	it('moves the mark to another item, which then needs its own second click', () => {
		vi.useFakeTimers();
		const c = new TwoClickConfirm();
		c.click(1);
		expect(c.click(2)).toBe(false);
		expect(c.click(1)).toBe(false);
		vi.advanceTimersByTime(3000);
		expect(c.click(1)).toBe(true);
	});
});
