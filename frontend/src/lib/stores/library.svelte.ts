// The home page's Comparative Works view: the library list (loaded once, again after a removal and
// on every `library-changed`), the armed removal, and the add-a-book dialog.
import { deleteLibraryBook, listLibraryBooks, type LibraryBook } from '$lib/api';
import { failureText } from '$lib/api/errors';
import { LIBRARY_CHANGED } from '$lib/library/analyse-run';
import { RemovalArm } from '$lib/library/library-view';
import { listen } from '$lib/shell/bridge';

export class LibraryStore {
	/** Absent until the first answer. */
	books = $state.raw<LibraryBook[] | null>(null);
	error = $state('');
	armed = $state<string | null>(null);
	dialogOpen = $state(false);
	private readonly arm = new RemovalArm((id) => {
		this.armed = id;
	});
	private stopListening: (() => void) | null = null;
	private loads = 0;

	/** Loads the list unless it was loaded before (or `force`); starts listening on first use. */
	async load(force = false): Promise<void> {
		if (this.stopListening === null) {
			this.stopListening = () => {};
			listen(LIBRARY_CHANGED, () => void this.load(true))
				.then((stop) => {
					this.stopListening = stop;
				})
				.catch((e) => console.error('[home] listening failed:', e));
		}
		if (this.books !== null && !force) {
			return;
		}
		const run = ++this.loads;
		this.error = '';
		try {
			const books = await listLibraryBooks();
			if (run === this.loads) {
				this.books = books;
			}
		} catch (err) {
			console.error('[home] load library books failed:', err);
			if (run === this.loads) {
				this.books = [];
				this.error = failureText(err);
			}
		}
	}

	/** The removal control: arms on the first click, removes on the second within 4 s. */
	async removeClick(id: string): Promise<void> {
		if (!this.arm.click(id)) {
			return;
		}
		try {
			await deleteLibraryBook(id);
		} catch (err) {
			console.error('[home] delete library book failed:', err);
			return;
		}
		await this.load(true);
	}

	/** Leaving the home page: the next visit loads afresh. */
	stop(): void {
		this.arm.dispose();
		this.armed = null;
		this.books = null;
		this.error = '';
		this.dialogOpen = false;
		this.loads++;
		this.stopListening?.();
		this.stopListening = null;
	}
}

export const libraryStore = new LibraryStore();
