// The texts and order of the notes panel and the versions dialog: comments placed by their markers
// in the open document, the short forms of notes in the lists, and time stamps shown to the author.
// The stored stamps are SQLite's UTC text ("YYYY-MM-DD HH:MM:SS"), read as UTC everywhere.
import type { Comment } from '$lib/api';

/** A note marker of the open document. */
export interface NoteMarker {
	commentId: number;
	highlightLen: number;
	pos: number;
}

/** A comment with the place of its marker; `pos` -1 when the document holds none. */
export interface PlacedComment {
	comment: Comment;
	pos: number;
	highlightLen: number;
}

/**
 * Comments by the place of their first marker; those without a marker after them, in the order
 * they came (oldest first).
 */
export function placeComments(
	comments: readonly Comment[],
	markers: readonly NoteMarker[]
): PlacedComment[] {
	const first = new Map<number, NoteMarker>();
	for (const m of markers) {
		if (!first.has(m.commentId)) {
			first.set(m.commentId, m);
		}
	}
	const placed: PlacedComment[] = [];
	const loose: PlacedComment[] = [];
	for (const comment of comments) {
		const m = first.get(comment.id);
		if (m) {
			placed.push({ comment, pos: m.pos, highlightLen: m.highlightLen });
		} else {
			loose.push({ comment, pos: -1, highlightLen: 0 });
		}
	}
	// A stable sort keeps comments of one position in answer order.
	placed.sort((a, b) => a.pos - b.pos);
	return [...placed, ...loose];
}

export const LIST_TEXT_LENGTH = 80;

/** A comment in the list: its first 80 characters, "..." when longer, or "Empty note". */
export function noteListText(text: string): string {
	if (text === '') {
		return 'Empty note';
	}
	const chars = [...text];
	return chars.length > LIST_TEXT_LENGTH ? `${chars.slice(0, LIST_TEXT_LENGTH).join('')}...` : text;
}

/** A planning note in the list: its description's first line cut to 80 characters, or "(empty)". */
export function planningNoteText(description: unknown): string {
	const line = (typeof description === 'string' ? description : '').split(/\r?\n/, 1)[0] ?? '';
	if (line.trim() === '') {
		return '(empty)';
	}
	const chars = [...line];
	return chars.length > LIST_TEXT_LENGTH
		? `${chars.slice(0, LIST_TEXT_LENGTH).join('').trim()}...`
		: line;
}

/** The moment of a stored stamp read as UTC; null when it cannot be read. */
export function parseStoredTime(stamp: string | null | undefined): Date | null {
	if (!stamp) {
		return null;
	}
	const iso = stamp.includes('T') ? stamp : stamp.replace(' ', 'T');
	const withZone = /(?:Z|[+-]\d\d:?\d\d)$/.test(iso) ? iso : `${iso}Z`;
	const d = new Date(withZone);
	return Number.isNaN(d.getTime()) ? null : d;
}

/** A note's creation time: short month and day, hour and minute in two digits, in the locale. */
export function noteTime(stamp: string, locale?: string): string {
	const d = parseStoredTime(stamp);
	if (!d) {
		return stamp;
	}
	try {
		return d.toLocaleString(locale, {
			month: 'short',
			day: 'numeric',
			hour: '2-digit',
			minute: '2-digit'
		});
	} catch {
		return stamp;
	}
}

/** "just now", "5 min ago", "2 hr ago", "3 days ago", then the locale's date; "" when unreadable. */
export function relativeTime(
	stamp: string | null | undefined,
	now: number,
	locale?: string
): string {
	const d = parseStoredTime(stamp);
	if (!d) {
		return '';
	}
	const m = Math.round((now - d.getTime()) / 60_000);
	if (m < 1) {
		return 'just now';
	}
	if (m < 60) {
		return `${m} min ago`;
	}
	const h = Math.round(m / 60);
	if (h < 24) {
		return `${h} hr ago`;
	}
	const days = Math.round(h / 24);
	if (days < 30) {
		return `${days} day${days === 1 ? '' : 's'} ago`;
	}
	return d.toLocaleDateString(locale);
}
