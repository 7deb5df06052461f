// The series manager of the "Manage series" dialog: the books in order, the active one, the series
// name, and the book actions. It reloads whenever the dialog shows; each change tells the frame
// and the pages through window events.
import { onLeaveProject } from '$lib/api/project-scope';
import {
	createBook,
	deleteBook,
	getActiveBook,
	getBookSetting,
	getProjectSetting,
	listBooks,
	renameBook,
	reorderBooks,
	setActiveBook,
	setProjectSetting,
	type Book
} from '$lib/api';
import { showCommandError } from '$lib/api/errors';
import { showToast } from '$lib/stores/toasts.svelte';
import { emit } from '$lib/events';

const SERIES_TITLE = 'series_title';
// Book Settings keeps a "Series name" of its own per book: the manager offers it until the
// project has a series title, so the author does not type the same name twice.
const BOOK_SERIES_NAME = 'series_name';

async function bookSeriesName(): Promise<string> {
	return ((await getBookSetting(BOOK_SERIES_NAME).catch(() => null)) ?? '').trim();
}

export class SeriesStore {
	books = $state<Book[]>([]);
	activeId = $state<number | null>(null);
	seriesName = $state('');
	adding = $state(false);

	async load(): Promise<void> {
		try {
			const books = await listBooks();
			const active = await getActiveBook();
			const name = (await getProjectSetting(SERIES_TITLE))?.trim() || (await bookSeriesName());
			this.books = books;
			this.activeId = active.id;
			this.seriesName = name;
		} catch (err) {
			console.warn('[series] load failed:', err);
		}
	}

	/** Reloads only the books and the active book, keeping the name being typed. */
	private async reload(): Promise<void> {
		try {
			this.books = await listBooks();
			this.activeId = (await getActiveBook()).id;
		} catch (err) {
			console.warn('[series] load failed:', err);
		}
	}

	/** Stores the trimmed series name when it is not empty; false when storing failed. */
	async saveName(): Promise<boolean> {
		const name = this.seriesName.trim();
		if (name === '') {
			return true;
		}
		try {
			await setProjectSetting(SERIES_TITLE, name);
			return true;
		} catch (err) {
			showCommandError(err, 'Could not save series name');
			return false;
		}
	}

	async switchTo(id: number): Promise<void> {
		if (id === this.activeId) {
			return;
		}
		try {
			await setActiveBook(id);
		} catch (err) {
			showCommandError(err, 'Could not switch book');
			return;
		}
		await this.reload();
		emit('tlw-book-changed');
	}

	/** Swaps a book with its neighbour (-1 up, +1 down) and stores the whole order. */
	async move(id: number, by: -1 | 1): Promise<void> {
		const ids = this.books.map((b) => b.id);
		const i = ids.indexOf(id);
		const j = i + by;
		if (i < 0 || j < 0 || j >= ids.length) {
			return;
		}
		[ids[i], ids[j]] = [ids[j], ids[i]];
		try {
			await reorderBooks(ids);
		} catch (err) {
			showCommandError(err, 'Reorder failed');
			return;
		}
		await this.reload();
		emit('tlw-books-updated');
	}

	async rename(id: number, title: string): Promise<void> {
		const trimmed = title.trim();
		if (trimmed === '') {
			return;
		}
		try {
			await renameBook(id, trimmed);
		} catch (err) {
			showCommandError(err, 'Rename failed');
			return;
		}
		await this.reload();
		emit('tlw-books-updated');
	}

	async remove(book: Book): Promise<boolean> {
		const wasActive = book.id === this.activeId;
		try {
			await deleteBook(book.id);
		} catch (err) {
			showCommandError(err, 'Delete failed');
			return false;
		}
		await this.reload();
		emit('tlw-books-updated');
		if (wasActive) {
			emit('tlw-book-changed');
		}
		showToast(`"${book.title}" deleted`, 'success');
		return true;
	}

	/** Adds a book after the series name, makes it active; a second call while one runs is ignored. */
	async add(title: string): Promise<boolean> {
		const trimmed = title.trim();
		if (this.adding || trimmed === '' || this.seriesName.trim() === '') {
			return false;
		}
		this.adding = true;
		try {
			if (!(await this.saveName())) {
				return false;
			}
			const id = await createBook(trimmed);
			await setActiveBook(id);
		} catch (err) {
			showCommandError(err, 'Could not add book');
			return false;
		} finally {
			this.adding = false;
		}
		await this.reload();
		emit('tlw-books-updated');
		emit('tlw-book-changed');
		showToast(`"${trimmed}" added to your series`, 'success');
		return true;
	}
}

export const seriesStore = new SeriesStore();
onLeaveProject({
	reset: () => {
		seriesStore.books = [];
		seriesStore.activeId = null;
		seriesStore.seriesName = '';
		seriesStore.adding = false;
	}
});
