// The Comparative Works view's rules that need no page: the two-click removal of an own book, and
// the texts of a list entry.
import type { LibraryBook } from '$lib/api';

/** How long a removal stays armed, waiting for the confirming click. */
export const REMOVAL_ARM_MS = 4000;

/**
 * The two-click removal: the first click on a book arms it (ending any earlier arming) for 4 s;
 * a second click on the armed book within that time disarms it and answers true (remove now).
 * `onchange` reports the armed id (null when none), timer expiry included.
 */
export class RemovalArm {
	armed: string | null = null;
	private timer: ReturnType<typeof setTimeout> | null = null;

	constructor(private readonly onchange: (armed: string | null) => void = () => {}) {}

	click(id: string): boolean {
		this.stopTimer();
		if (this.armed === id) {
			this.set(null);
			return true;
		}
		this.set(id);
		this.timer = setTimeout(() => {
			this.timer = null;
			this.set(null);
		}, REMOVAL_ARM_MS);
		return false;
	}

	dispose(): void {
		this.stopTimer();
	}

	private stopTimer(): void {
		if (this.timer !== null) {
			clearTimeout(this.timer);
			this.timer = null;
		}
	}

	private set(id: string | null): void {
		this.armed = id;
		this.onchange(id);
	}
}

/** True for the author's own books, the only ones that can be removed. */
export function isUserBook(book: LibraryBook): boolean {
	return book.origin === 'user';
}

/** The second line of an own book: its word count grouped the locale's way (0 when absent). */
export function ownBookLine(book: LibraryBook): string {
	const n = typeof book.wordCount === 'number' ? book.wordCount : 0;
	return `Derived statistics from your own manuscript (${n.toLocaleString()} words). Stored locally on this machine only.`;
}
