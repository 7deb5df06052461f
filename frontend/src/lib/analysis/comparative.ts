// Texts of the Comparative Works tool.

export interface BookLine {
	title: string;
	author?: string | null;
	origin?: string | null;
}

/** "Title by Author (yours)": the author when not empty, "(yours)" for the user's own books. */
export function bookOptionText(book: BookLine): string {
	let text = book.title;
	if (book.author) {
		text += ` by ${book.author}`;
	}
	if (book.origin === 'user') {
		text += ' (yours)';
	}
	return text;
}

/** The date part of a stored time stamp (the text before its first space). */
export function importedDate(importedAt: string | null | undefined): string {
	return (importedAt ?? '').split(' ')[0];
}
