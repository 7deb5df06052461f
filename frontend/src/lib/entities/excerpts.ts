// The Excerpts tab: pinned excerpts grouped by chapter, and the text each one shows: live from the
// editor for the open chapter, else read from the chapter's stored document.
import type { EntityNote } from '$lib/api';
import { extractExcerptText, type StoredBytes } from '$lib/editor/chapter-doc';

export const UNKNOWN_CHAPTER = 'Unknown chapter';

export interface ExcerptGroup {
	chapterId: number | null;
	/** The chapter's title, or "Unknown chapter". */
	title: string;
	notes: EntityNote[];
}

/**
 * The notes grouped by chapter, the groups in chapter-list order; groups of chapters missing from
 * the list and the group of notes without a chapter come last, in the order they first appear.
 * Inside a group the notes keep the order received.
 */
export function groupExcerpts(
	notes: readonly EntityNote[],
	chapters: readonly { id: number; title: string }[]
): ExcerptGroup[] {
	const groups: ExcerptGroup[] = [];
	for (const note of notes) {
		const id = note.chapter_id ?? null;
		let group = groups.find((g) => g.chapterId === id);
		if (!group) {
			const chapter = id === null ? undefined : chapters.find((c) => c.id === id);
			group = { chapterId: id, title: chapter?.title ?? UNKNOWN_CHAPTER, notes: [] };
			groups.push(group);
		}
		group.notes.push(note);
	}
	const rank = (g: ExcerptGroup) => {
		const i = g.chapterId === null ? -1 : chapters.findIndex((c) => c.id === g.chapterId);
		return i < 0 ? chapters.length : i;
	};
	// A stable sort keeps the unlisted groups in the order they first appeared.
	return groups.sort((a, b) => rank(a) - rank(b));
}

/**
 * The stored text of every note (null when it has no chapter, the chapter cannot be fetched or has
 * no content, or the anchors do not resolve), fetching each chapter once.
 */
export async function storedExcerptTexts(
	notes: readonly EntityNote[],
	getChapter: (id: number) => Promise<{ content: StoredBytes } | null>,
	extract: typeof extractExcerptText = extractExcerptText
): Promise<Record<number, string | null>> {
	const ids = [
		...new Set(notes.map((n) => n.chapter_id).filter((id): id is number => id !== null))
	];
	const contents = new Map<number, StoredBytes | null>();
	await Promise.all(
		ids.map(async (id) => {
			try {
				const chapter = await getChapter(id);
				contents.set(id, chapter && chapter.content.length > 0 ? chapter.content : null);
			} catch (err) {
				console.warn('[entity] chapter for excerpts failed:', err);
				contents.set(id, null);
			}
		})
	);
	const texts: Record<number, string | null> = {};
	for (const note of notes) {
		const content = note.chapter_id === null ? null : (contents.get(note.chapter_id) ?? null);
		texts[note.id] = content ? extract(content, note.y_start, note.y_end) : null;
	}
	return texts;
}

export interface ShownExcerpt {
	text: string | null;
	/** The live range in the open chapter, when the anchors resolve there. */
	range: { from: number; to: number } | null;
}

/** What a note shows: the live text when its chapter is open and its anchors resolve, else the stored text. */
export function shownExcerpt(
	note: EntityNote,
	activeChapterId: number | null,
	stored: Readonly<Record<number, string | null>>,
	resolve: ((start: StoredBytes, end: StoredBytes) => { from: number; to: number } | null) | null,
	textBetween: ((from: number, to: number) => string) | null
): ShownExcerpt {
	if (note.chapter_id !== null && note.chapter_id === activeChapterId && resolve && textBetween) {
		const range = resolve(note.y_start, note.y_end);
		if (range) {
			return { text: textBetween(range.from, range.to), range };
		}
	}
	return { text: stored[note.id] ?? null, range: null };
}
