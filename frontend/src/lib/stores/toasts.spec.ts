import { describe, expect, it, vi } from 'vitest';
import { ToastStore, type Toast } from './toasts.svelte';

describe('ToastStore', () => {
	it.each([
		['info by default', undefined, undefined, 'info', 3_000],
		['success', 'success', undefined, 'success', 3_000],
		['error', 'error', undefined, 'error', 10_000],
		['a given duration', 'error', 30_000, 'error', 30_000]
	] as const)('keeps %s for its duration', (_, type, duration, shownType, ms) => {
		vi.useFakeTimers();
		const store = new ToastStore();
		store.show('Saved', type, duration);
		expect(store.toasts).toEqual([{ id: 1, message: 'Saved', type: shownType }]);
		vi.advanceTimersByTime(ms - 1);
		expect(store.toasts).toHaveLength(1);
		vi.advanceTimersByTime(1);
		expect(store.toasts).toEqual([]);
	});

	it('keeps two toasts in order, ids one apart, each leaving after its own time', () => {
		vi.useFakeTimers();
		const store = new ToastStore();
		store.show('first', 'error');
		store.show('second');
		expect(store.toasts.map((t) => [t.id, t.message])).toEqual([
			[1, 'first'],
			[2, 'second']
		]);
		vi.advanceTimersByTime(3_000);
		expect(store.toasts.map((t) => t.message)).toEqual(['first']);
		vi.advanceTimersByTime(7_000);
		expect(store.toasts).toEqual([]);
	});

	it('notifies listeners of later changes only, with lists that never change afterwards', () => {
		vi.useFakeTimers();
		const store = new ToastStore();
		store.show('before');
		const seen: (readonly Toast[])[] = [];
		const stop = store.subscribe((list) => seen.push(list));
		expect(seen).toEqual([]);
		store.show('after');
		expect(seen.map((l) => l.map((t) => t.message))).toEqual([['before', 'after']]);
		const first = seen[0];
		vi.advanceTimersByTime(3_000);
		expect(first.map((t) => t.message)).toEqual(['before', 'after']);
		expect(seen).toHaveLength(3);
		stop();
		store.show('unseen');
		expect(seen).toHaveLength(3);
	});
});
