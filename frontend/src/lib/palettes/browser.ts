// The palette browser: a read-only look through the word groups of the active palettes, with a
// search over group names and words and a view of one group with its folding sections. The state
// is a plain object the caller may make reactive; this class only changes it. Every search bumps
// a generation number, so the answer to an older search never replaces the results of a newer one.
import { getActiveGroups, getWordGroup, searchPaletteEntries, searchWordGroups } from '$lib/api';
import type { SearchHit, WordGroup, WordGroupDetail } from '$lib/api';

export interface BrowserState {
	/** Every group of the active palettes, by name. */
	allGroups: WordGroup[];
	/** The search field's text as typed. */
	query: string;
	/** True while the results of a search are the view (no group open). */
	searching: boolean;
	/** The groups and word hits of the last answered search, kept while a group is open. */
	foundGroups: WordGroup[];
	hits: SearchHit[];
	/** The trimmed text those results answer, or null before the first answer of a search. */
	answered: string | null;
	/** The open group's detail, or null for the lists. */
	detail: WordGroupDetail | null;
	/** Ids of the sections shown open in the group view. */
	expanded: number[];
}

/** What the body shows. */
export type BrowserView = 'group' | 'results' | 'all';

/** The word hits of one group, in answer order. */
export interface HitBlock {
	groupId: number;
	groupName: string;
	hits: SearchHit[];
}

/** How long after the page shows its list the search field takes the focus. */
export const SEARCH_FOCUS_DELAY_MS = 50;

export function emptyBrowserState(): BrowserState {
	return {
		allGroups: [],
		query: '',
		searching: false,
		foundGroups: [],
		hits: [],
		answered: null,
		detail: null,
		expanded: []
	};
}

export function browserView(state: BrowserState): BrowserView {
	if (state.detail) {
		return 'group';
	}
	// Until its first answer arrives a search keeps the list on screen rather than flash "no results".
	return state.searching && state.answered !== null ? 'results' : 'all';
}

/** Word hits grouped by group: groups in the order of their first hit, hits in answer order. */
export function groupHits(hits: readonly SearchHit[]): HitBlock[] {
	const blocks = new Map<number, HitBlock>();
	for (const hit of hits) {
		let block = blocks.get(hit.group_id);
		if (!block) {
			block = { groupId: hit.group_id, groupName: hit.group_name, hits: [] };
			blocks.set(hit.group_id, block);
		}
		block.hits.push(hit);
	}
	return [...blocks.values()];
}

/** The count shown after a group's name in the lists ("1 words" too, as the list reads). */
export function wordCountText(count: number): string {
	return `${count} words`;
}

export class PaletteBrowser {
	private searchRun = 0;
	private openRun = 0;

	constructor(
		readonly state: BrowserState,
		private readonly fail: (err: unknown, action: string) => void
	) {}

	/** Fetches the active groups and shows them; false when the list could not be read. */
	async load(): Promise<boolean> {
		try {
			this.state.allGroups = await getActiveGroups();
			return true;
		} catch (err) {
			this.fail(err, 'Could not load the palettes');
			return false;
		}
	}

	/** A fresh start (the editor's palette panel, each time it is shown): the sections fold at
	 *  once; when the list arrives the search is empty and no group is open. False when the list
	 *  could not be read: the body then stays as it was. */
	async restart(): Promise<boolean> {
		const s = this.state;
		s.expanded = [];
		let groups: WordGroup[];
		try {
			groups = await getActiveGroups();
		} catch (err) {
			this.fail(err, 'Could not load the palettes');
			return false;
		}
		this.searchRun++;
		this.openRun++;
		s.allGroups = groups;
		s.query = '';
		s.searching = false;
		s.foundGroups = [];
		s.hits = [];
		s.answered = null;
		s.detail = null;
		return true;
	}

	/** Runs the search for a changed text: both searches at once, or all groups for a blank text. */
	async search(text: string): Promise<void> {
		const s = this.state;
		s.query = text;
		const run = ++this.searchRun;
		this.openRun++;
		s.detail = null;
		const query = text.trim();
		if (query === '') {
			s.searching = false;
			s.foundGroups = [];
			s.hits = [];
			s.answered = null;
			return;
		}
		s.searching = true;
		try {
			const [groups, hits] = await Promise.all([
				searchWordGroups(query),
				searchPaletteEntries(query)
			]);
			if (run !== this.searchRun) {
				return;
			}
			s.foundGroups = groups;
			s.hits = hits;
			s.answered = query;
		} catch (err) {
			if (run === this.searchRun) {
				this.fail(err, 'Could not search the palettes');
			}
		}
	}

	/** The clear button: an empty search, which sends nothing. */
	clear(): Promise<void> {
		return this.search('');
	}

	/** Opens a group of a list: its detail replaces the view once it arrives. */
	async open(groupId: number): Promise<void> {
		const run = ++this.openRun;
		try {
			const detail = await getWordGroup(groupId);
			if (run !== this.openRun) {
				return;
			}
			const s = this.state;
			s.expanded = [];
			s.searching = false;
			s.detail = detail;
		} catch (err) {
			if (run === this.openRun) {
				this.fail(err, 'Could not open the word group');
			}
		}
	}

	/** Opens the group of a header of word hits, when the lists know it; otherwise nothing. */
	async openHitGroup(groupId: number): Promise<void> {
		const s = this.state;
		const known = [...s.allGroups, ...s.foundGroups].some((g) => g.id === groupId);
		if (known) {
			await this.open(groupId);
		}
	}

	/** Closes the open group and shows the kept results, or all groups for a blank text. */
	back(): void {
		const s = this.state;
		this.openRun++;
		s.detail = null;
		s.searching = s.query.trim() !== '';
	}

	toggleSection(sectionId: number): void {
		const s = this.state;
		s.expanded = s.expanded.includes(sectionId)
			? s.expanded.filter((id) => id !== sectionId)
			: [...s.expanded, sectionId];
	}
}
