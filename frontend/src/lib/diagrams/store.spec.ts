import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Node } from '@xyflow/svelte';
import { fakeBridge } from '../../test/fake-bridge';
import { DiagramStore, type DiagramSource, type Drawing } from './store.svelte';

const card = (id: string) => ({ id, position: { x: 0, y: 0 }, data: {} }) as Node;
const drawing = (...ids: string[]): Drawing => ({
	nodes: ids.map(card),
	edges: [],
	viewport: { x: 0, y: 0, zoom: 1 }
});

describe('DiagramStore', () => {
	let stored: Map<number, Drawing>;
	let unreadable: Set<number>;
	let writes: [number, string[]][];
	let failures: string[];

	function source(editableAfterFailedLoad = false): DiagramSource<{ id: number; name: string }> {
		return {
			list: async () => [...stored.keys()].map((id) => ({ id, name: `D${id}` })),
			read: async (id) => {
				if (unreadable.has(id)) {
					throw new Error('unreadable');
				}
				return stored.get(id)!;
			},
			write: async (id, d) => writes.push([id, d.nodes.map((n) => n.id)]),
			create: async () => 0,
			rename: async () => null,
			remove: async (id) => {
				if (unreadable.has(id)) {
					throw new Error('refused');
				}
				stored.delete(id);
			},
			failed: (action) => failures.push(action),
			messages: { list: 'list', load: 'load', save: 'save', loadToast: 'Failed to load' },
			activeKey: 'active',
			editableAfterFailedLoad
		};
	}

	beforeEach(() => {
		vi.useFakeTimers();
		fakeBridge.reset();
		stored = new Map([
			[1, drawing('a', 'b')],
			[2, drawing('c')]
		]);
		unreadable = new Set();
		writes = [];
		failures = [];
		vi.spyOn(console, 'error').mockImplementation(() => {});
	});

	afterEach(() => {
		vi.useRealTimers();
		vi.restoreAllMocks();
	});

	it('writes the latest drawing 500 ms after the last change, and a pending one at once on switching', async () => {
		const store = new DiagramStore(source());
		await store.refresh();
		await store.open(1);
		store.changed();
		expect(writes).toEqual([]);
		await vi.advanceTimersByTimeAsync(300);
		store.setNodes([...store.nodes, card('x')]);
		await vi.advanceTimersByTimeAsync(499);
		expect(writes).toEqual([]);
		await vi.advanceTimersByTimeAsync(1);
		expect(writes).toEqual([[1, ['a', 'b', 'x']]]);

		store.setNodes([card('y')]);
		await store.open(2);
		expect(writes.at(-1)).toEqual([1, ['y']]);
		expect(store.nodes.map((n) => n.id)).toEqual(['c']);
		await vi.advanceTimersByTimeAsync(1000);
		expect(writes).toHaveLength(2);
	});

	it('schedules no save for what the canvas reports while a diagram loads', async () => {
		const store = new DiagramStore(source());
		await store.refresh();
		const opening = store.open(1);
		store.changed();
		await opening;
		await vi.advanceTimersByTimeAsync(1000);
		expect(writes).toEqual([]);
	});

	it.each([
		['stays closed to saves', false, []],
		['may be drawn on and saved', true, [[1, ['n']]]]
	])('a diagram that failed to load %s', async (_, editable, saved) => {
		unreadable.add(1);
		const store = new DiagramStore(source(editable));
		await store.refresh();
		await store.open(1);
		await Promise.resolve();
		expect([store.loadFailed, store.nodes]).toEqual([true, []]);
		store.setNodes([card('n')]);
		await vi.advanceTimersByTimeAsync(500);
		expect(writes).toEqual(saved);
	});

	it('opens the first diagram left after deleting the open one; a refused deletion keeps it', async () => {
		const store = new DiagramStore(source());
		await store.refresh();
		await store.open(2);
		store.changed();
		expect(await store.remove(2)).toBe(true);
		expect([store.activeId, store.items.map((d) => d.id)]).toEqual([1, [1]]);
		await vi.advanceTimersByTimeAsync(1000);
		expect(writes).toEqual([]);

		unreadable.add(1);
		expect(await store.remove(1)).toBe(false);
		expect([failures, store.activeId]).toEqual([['remove'], 1]);
	});
});
