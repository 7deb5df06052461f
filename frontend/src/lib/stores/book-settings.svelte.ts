// The book settings page's data: the active book's title and settings, each saved as it is typed
// (`BookSettingsSaver`), and its front cover, shown from an object URL that is released when the
// cover is replaced or the page closes.
import {
	clearBookCover,
	coverToObjectUrl,
	getActiveBook,
	getBookCover,
	getBookSetting,
	renameBook,
	setBookCover,
	setBookSetting,
	type BookCoverData
} from '$lib/api';
import { showCommandError } from '$lib/api/errors';
import { emit } from '$lib/events';
import { BookSettingsSaver, SETTING_KEYS, TITLE_KEY } from '$lib/format/book-settings';
import { showToast } from '$lib/stores/toasts.svelte';

export class BookSettingsStore {
	loading = $state(true);
	values = $state<Record<string, string>>({});
	coverUrl = $state<string | null>(null);
	uploading = $state(false);
	private bookId = 0;

	private readonly saver = new BookSettingsSaver({
		renameBook: (title) => renameBook(this.bookId, title),
		setBookSetting: (key, value) => setBookSetting(key, value),
		booksUpdated: () => emit('tlw-books-updated'),
		failed: (err, label) => showCommandError(err, label)
	});

	/** Reads the active book's title, settings and cover; a failure is shown and the form stays
	 *  hidden, so nothing is written over settings that were never read. */
	async load(): Promise<void> {
		this.loading = true;
		this.saver.dispose();
		try {
			const book = await getActiveBook();
			this.bookId = book?.id ?? 0;
			const [settings, cover] = await Promise.all([
				Promise.all(SETTING_KEYS.map((k) => getBookSetting(k))),
				getBookCover()
			]);
			const next: Record<string, string> = { [TITLE_KEY]: book?.title ?? '' };
			SETTING_KEYS.forEach((k, i) => (next[k] = settings[i] ?? ''));
			this.values = next;
			this.showCover(cover);
			this.loading = false;
		} catch (err) {
			showCommandError(err, 'Could not load the book settings');
		}
	}

	/** A keystroke in a text field: shown at once, saved after the field's last keystroke. */
	typed(key: string, value: string): void {
		this.values[key] = value;
		this.saver.typed(key, value);
	}

	/** A choice saved at once (the language). */
	async choose(key: string, value: string): Promise<void> {
		this.values[key] = value;
		await this.saver.save(key, value);
	}

	/** Stores the file as the front cover; anything but an image is refused with a toast. */
	async upload(file: File): Promise<void> {
		if (!file.type.startsWith('image/')) {
			showToast('Cover must be an image file', 'error');
			return;
		}
		this.uploading = true;
		try {
			await setBookCover(new Uint8Array(await file.arrayBuffer()), file.type);
			this.showCover(await getBookCover());
			showToast('Cover updated', 'success');
		} catch (err) {
			showCommandError(err, 'Cover upload failed');
		} finally {
			this.uploading = false;
		}
	}

	async removeCover(): Promise<void> {
		try {
			await clearBookCover();
			this.showCover(null);
			showToast('Cover removed', 'success');
		} catch (err) {
			showCommandError(err, 'Cover remove failed');
		}
	}

	/** Leaving the page: the saves still waiting are written now, the cover's URL released. */
	dispose(): void {
		void this.saver.leave();
		this.showCover(null);
	}

	private showCover(cover: BookCoverData | null): void {
		if (this.coverUrl) {
			URL.revokeObjectURL(this.coverUrl);
		}
		this.coverUrl = coverToObjectUrl(cover);
	}
}
