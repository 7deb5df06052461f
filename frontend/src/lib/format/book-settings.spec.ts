import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { BookSettingsSaver, LANGUAGES, type SaverDeps } from './book-settings';

function deps(fail = false) {
	const calls: string[] = [];
	const failures: string[] = [];
	const d: SaverDeps = {
		renameBook: async (t) => {
			calls.push(`rename ${t}`);
			if (fail) {
				throw 'disk I/O error';
			}
		},
		setBookSetting: async (k, v) => {
			calls.push(`${k}=${v}`);
			if (fail) {
				throw 'disk I/O error';
			}
		},
		booksUpdated: () => calls.push('books-updated'),
		failed: (err, label) => failures.push(`${label}: ${err}`)
	};
	return { d, calls, failures };
}

describe('BookSettingsSaver', () => {
	beforeEach(() => vi.useFakeTimers());
	afterEach(() => vi.useRealTimers());

	it('writes each field once, 400 ms after its own last keystroke', async () => {
		const { d, calls } = deps();
		const saver = new BookSettingsSaver(d);
		saver.typed('author_name', 'A');
		await vi.advanceTimersByTimeAsync(300);
		saver.typed('author_name', 'Ann');
		saver.typed('publisher', 'Self ');
		await vi.advanceTimersByTimeAsync(399);
		expect(calls).toEqual([]);
		await vi.advanceTimersByTimeAsync(1);
		expect(calls).toEqual(['author_name=Ann', 'publisher=Self ']);
	});

	it.each([
		['  New Title ', ['rename New Title', 'books-updated']],
		['   ', []]
	])('title %j writes %j', async (title, expected) => {
		const { d, calls } = deps();
		new BookSettingsSaver(d).typed('book_title', title);
		await vi.advanceTimersByTimeAsync(400);
		expect(calls).toEqual(expected);
	});

	it('a failed write raises one error and the next change writes again', async () => {
		const { d, calls, failures } = deps(true);
		const saver = new BookSettingsSaver(d);
		saver.typed('isbn', '978');
		saver.typed('isbn', '9780');
		await vi.advanceTimersByTimeAsync(400);
		expect(failures).toEqual(['Could not save the book setting: disk I/O error']);
		saver.typed('isbn', '97801');
		await vi.advanceTimersByTimeAsync(400);
		expect(calls).toEqual(['isbn=9780', 'isbn=97801']);
	});

	it('writes what was typed at once when the page is left, and nothing later', async () => {
		const { d, calls } = deps();
		const saver = new BookSettingsSaver(d);
		saver.typed('isbn', '97801');
		saver.typed('book_title', 'Persuasion');
		await saver.leave();
		expect(calls).toEqual(['isbn=97801', 'rename Persuasion', 'books-updated']);
		await vi.advanceTimersByTimeAsync(400);
		expect(calls).toHaveLength(3);
	});

	it('offers 42 languages', () => {
		expect(LANGUAGES).toHaveLength(42);
		expect(new Set(LANGUAGES.map(([c]) => c)).size).toBe(42);
	});
});
