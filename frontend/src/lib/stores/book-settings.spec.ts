import { describe, expect, it } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { BookSettingsStore } from './book-settings.svelte';
import { toastStore } from './toasts.svelte';

describe('BookSettingsStore.load', () => {
	// A failed read used to leave the page loading without a word.
	it.each([
		['get_active_book', 'Could not load the book settings: No project open', true],
		['get_book_cover', 'Could not load the book settings: No project open', true],
		[null, null, false]
	])('with %s failing shows %j', async (failing, shown, loading) => {
		fakeBridge.handler = (cmd) => {
			if (cmd === failing) {
				throw 'No project open';
			}
			return cmd === 'get_active_book' ? { id: 3, title: 'Ledger' } : null;
		};
		const before = toastStore.toasts.length;
		const store = new BookSettingsStore();
		await store.load();
		expect(store.loading).toBe(loading);
		expect(toastStore.toasts.slice(before).at(-1)?.message ?? null).toBe(shown);
		if (!loading) {
			expect(store.values.book_title).toBe('Ledger');
		}
	});
});
