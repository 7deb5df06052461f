// The editor's right-click menu: the word it acts on, where it opens, and its items. Items come
// from providers, so that the features that add entries (entities, spelling, notes) each plug in
// their own without the menu knowing them.

// Characters of a word for the menu and the spelling pass: Latin letters, apostrophes.
const WORD_CHAR = /[a-zA-Z\u00C0-\u024F'\u2019]/;
const APOSTROPHES = /^['\u2019]+|['\u2019]+$/g;

export interface WordRange {
	word: string;
	/** Offsets in the given text, in UTF-16 units: [start, end). */
	start: number;
	end: number;
}

/** The word of `text` around offset `at`, apostrophes at its ends removed; null when it is
 *  shorter than 2 characters or there is none. */
export function wordAt(text: string, at: number): WordRange | null {
	let start = Math.max(0, Math.min(at, text.length));
	let end = start;
	while (start > 0 && WORD_CHAR.test(text[start - 1])) {
		start--;
	}
	while (end < text.length && WORD_CHAR.test(text[end])) {
		end++;
	}
	const raw = text.slice(start, end);
	const lead = raw.length - raw.replace(/^['\u2019]+/, '').length;
	const word = raw.replace(APOSTROPHES, '');
	if (word.length < 2) {
		return null;
	}
	return { word, start: start + lead, end: start + lead + word.length };
}

export const MENU_MARGIN = 8;

/** Where a menu of the given size opens for a pointer at (x, y): kept 8 px inside the window,
 *  flipped above or to the left of the pointer when it would not fit. */
export function placeMenu(
	x: number,
	y: number,
	width: number,
	height: number,
	windowWidth: number,
	windowHeight: number
): { left: number; top: number } {
	let left = x;
	let top = y;
	if (left + width > windowWidth - MENU_MARGIN) {
		left = x - width;
	}
	if (top + height > windowHeight - MENU_MARGIN) {
		top = y - height;
	}
	left = Math.max(MENU_MARGIN, Math.min(left, windowWidth - MENU_MARGIN - width));
	top = Math.max(MENU_MARGIN, Math.min(top, windowHeight - MENU_MARGIN - height));
	return { left, top };
}

/** What the menu was opened on. */
export interface MenuContext {
	word: string;
	/** Editor range the menu acts on (the selection, or the word under the pointer). */
	from: number;
	to: number;
	/** True when opened inside a non-empty selection. */
	inSelection: boolean;
	chapterTitle: string | null;
	/** The entity mark overlapping the range, when the word is an entity mention. */
	mention?: { entityId: number; entityName: string } | null;
}

export interface MenuItem {
	label: string;
	run: () => void;
	/** A Bootstrap icon name ("person-plus"), shown before the label. */
	icon?: string;
}

export type MenuProvider = (ctx: MenuContext) => MenuItem[];

/** The items of every provider, in provider order. */
export function menuItems(ctx: MenuContext, providers: readonly MenuProvider[]): MenuItem[] {
	return providers.flatMap((p) => p(ctx));
}

/** "Add to “chapter” Kanban" with the chapter's title, or the word chapter. */
export function chapterKanbanLabel(title: string | null): string {
	return `Add to \u201c${title && title.trim() !== '' ? title : 'chapter'}\u201d Kanban`;
}
