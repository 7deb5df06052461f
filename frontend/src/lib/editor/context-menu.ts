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
		// Too tall for either side of the pointer: it stands on the bottom margin instead.
		if (top < MENU_MARGIN) {
			top = windowHeight - height - MENU_MARGIN;
		}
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
	/** True when a spell mark lies in or touches the range. */
	isMisspelled?: boolean;
	/** The spelling suggestions of a misspelt word (empty when the lookup failed). */
	suggestions?: string[];
}

export interface MenuItem {
	label: string;
	run: () => void;
	/** A Bootstrap icon name ("person-plus"), shown before the label. */
	icon?: string;
	/** Where the item stands: the word's own actions ('top') first, then what declares the word
	 *  ('word'), then the manuscript's items (no group); a divider between the groups. */
	group?: 'top' | 'word';
	/** Set on the dividers `menuLayout` puts between the groups. */
	divider?: boolean;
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

const GROUP_RANK = { top: 0, word: 1 } as const;

/** The items in menu order: grouped (providers' order kept inside a group), a divider between
 *  two groups that both have items. */
export function menuLayout(items: readonly MenuItem[]): MenuItem[] {
	const rank = (i: MenuItem) => (i.group ? GROUP_RANK[i.group] : 2);
	const sorted = items
		.filter((i) => !i.divider)
		.map((item, n) => ({ item, n }))
		.sort((a, b) => rank(a.item) - rank(b.item) || a.n - b.n)
		.map((x) => x.item);
	const out: MenuItem[] = [];
	for (const item of sorted) {
		const prev = out.at(-1);
		if (prev && rank(prev) !== rank(item)) {
			out.push({ label: '', divider: true, group: item.group, run: () => {} });
		}
		out.push(item);
	}
	return out;
}
