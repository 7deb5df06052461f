import { describe, expect, it } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { SeriesStore } from './series.svelte';
import { toastStore } from './toasts.svelte';

const cmds = () => fakeBridge.calls.map((c) => c.cmd);

describe('SeriesStore.add', () => {
	it.each([
		['an empty title', '  ', 'Cycle'],
		['an empty series name', 'Book Two', ' ']
	])('does nothing with %s', async (_, title, name) => {
		const store = new SeriesStore();
		store.seriesName = name;
		expect(await store.add(title)).toBe(false);
		expect(cmds()).toEqual([]);
	});

	it('saves the name first, adds the book, makes it active and tells the pages', async () => {
		fakeBridge.handler = (cmd) =>
			cmd === 'create_book'
				? 7
				: cmd === 'list_books'
					? []
					: cmd === 'get_active_book'
						? { id: 7 }
						: null;
		const seen: string[] = [];
		const note = (e: Event) => seen.push(e.type);
		window.addEventListener('tlw-books-updated', note);
		window.addEventListener('tlw-book-changed', note);
		const store = new SeriesStore();
		store.seriesName = ' Cycle ';
		expect(await store.add(' Book Two ')).toBe(true);
		window.removeEventListener('tlw-books-updated', note);
		window.removeEventListener('tlw-book-changed', note);
		expect(cmds().slice(0, 3)).toEqual(['set_project_setting', 'create_book', 'set_active_book']);
		expect(fakeBridge.calls[0].args).toEqual({ key: 'series_title', value: 'Cycle' });
		expect(seen).toEqual(['tlw-books-updated', 'tlw-book-changed']);
		expect(toastStore.toasts.at(-1)?.message).toBe('"Book Two" added to your series');
	});

	it('ignores a second addition while one runs', async () => {
		let release = () => {};
		fakeBridge.handler = (cmd) =>
			cmd === 'create_book'
				? new Promise((r) => (release = () => r(7)))
				: cmd === 'get_active_book'
					? { id: 7 }
					: [];
		const store = new SeriesStore();
		store.seriesName = 'Cycle';
		const first = store.add('Two');
		await Promise.resolve();
		expect(await store.add('Three')).toBe(false);
		await new Promise((r) => setTimeout(r, 0));
		release();
		expect(await first).toBe(true);
		expect(cmds().filter((c) => c === 'create_book')).toHaveLength(1);
	});
});

describe('SeriesStore.load', () => {
	it.each([
		{ name: 'the series title', title: ' Cycle ', book: 'Other', want: 'Cycle' },
		{
			name: "the book's series name without a title",
			title: null,
			book: ' The Noir Cycle ',
			want: 'The Noir Cycle'
		},
		{
			name: "the book's series name under an empty title",
			title: '  ',
			book: 'Saga',
			want: 'Saga'
		},
		{ name: 'nothing without either', title: null, book: null, want: '' }
	])('offers $name', async ({ title, book, want }) => {
		fakeBridge.handler = (cmd, args) =>
			cmd === 'list_books'
				? []
				: cmd === 'get_active_book'
					? { id: 1 }
					: cmd === 'get_project_setting' && args.key === 'series_title'
						? title
						: cmd === 'get_book_setting' && args.key === 'series_name'
							? book
							: null;
		const store = new SeriesStore();
		await store.load();
		expect(store.seriesName).toBe(want);
	});
});
