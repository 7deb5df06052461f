// The search panel's tools, its query modes and the flags each mode sends to the back end, and
// the count lines above a tool's results.

export type SearchTool = 'text' | 'dialogue' | 'relationship' | 'replace';

export const SEARCH_TOOLS = [
	{ id: 'text', label: 'Text Search', icon: 'bi-fonts' },
	{ id: 'dialogue', label: 'Dialogue Search', icon: 'bi-chat-quote' },
	{ id: 'relationship', label: 'Relationship Search', icon: 'bi-diagram-3' },
	{ id: 'replace', label: 'Find & Replace', icon: 'bi-arrow-left-right' }
] as const satisfies readonly { id: SearchTool; label: string; icon: string }[];

/** The stored tool when it is one of the four, else the text search. */
export function knownSearchTool(id: string | null | undefined): SearchTool {
	return SEARCH_TOOLS.some((t) => t.id === id) ? (id as SearchTool) : 'text';
}

export type SearchMode = 'normal' | 'case' | 'whole' | 'regex' | 'fuzzy';

export interface SearchFlags {
	caseSensitive: boolean;
	wholeWord: boolean;
	useRegex: boolean;
	fuzzy: boolean;
}

export const SEARCH_MODES: readonly { mode: SearchMode; label: string; title: string }[] = [
	{ mode: 'normal', label: 'Standard', title: 'Ignore case' },
	{ mode: 'case', label: 'Aa', title: 'Match case' },
	{ mode: 'whole', label: '[w] Word', title: 'Whole words only' },
	{ mode: 'regex', label: '.* Regex', title: 'Pattern search' },
	{ mode: 'fuzzy', label: '~ Fuzzy', title: 'Close matches' }
];

/** Find & Replace offers the first three modes. */
export const REPLACE_MODES = SEARCH_MODES.slice(0, 3);

export function modeFlags(mode: SearchMode): SearchFlags {
	return {
		caseSensitive: mode === 'case',
		wholeWord: mode === 'whole',
		useRegex: mode === 'regex',
		fuzzy: mode === 'fuzzy'
	};
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** "3 matches across 2 chapters". */
export function textCountLine(total: number, chapters: number): string {
	return `${plural(total, 'match', 'matches')} across ${plural(chapters, 'chapter', 'chapters')}`;
}

/** "4 matches in dialogue". */
export function dialogueCountLine(count: number): string {
	return `${plural(count, 'match', 'matches')} in dialogue`;
}

/** "1 result". */
export function relationshipCountLine(count: number): string {
	return plural(count, 'result', 'results');
}

/** A count with thousands separators: 1,000. */
export function thousands(n: number): string {
	return n.toLocaleString('en-US');
}

export interface ChapterBlock<T> {
	chapterId: number;
	title: string;
	/** The results of this chapter, with their index among all results. */
	items: { result: T; index: number }[];
}

/** The results by chapter, chapters in the order they first occur. */
export function byChapter<T extends { chapter_id: number; chapter_title: string }>(
	results: readonly T[]
): ChapterBlock<T>[] {
	const blocks = new Map<number, ChapterBlock<T>>();
	results.forEach((result, index) => {
		let block = blocks.get(result.chapter_id);
		if (!block) {
			block = { chapterId: result.chapter_id, title: result.chapter_title, items: [] };
			blocks.set(result.chapter_id, block);
		}
		block.items.push({ result, index });
	});
	return [...blocks.values()];
}

/** A long result list is drawn this many entries at first (enough to fill the panel, quick to
 *  draw), and grows by `MORE_RESULTS` as it is scrolled. */
export const FIRST_RESULTS = 40;
export const MORE_RESULTS = 200;

/** The first `limit` results of the blocks (a long list is drawn a part at a time); a block
 *  whose results are all beyond the limit is left out. */
export function firstResults<T>(
	blocks: readonly ChapterBlock<T>[],
	limit: number
): ChapterBlock<T>[] {
	const out: ChapterBlock<T>[] = [];
	let left = limit;
	for (const block of blocks) {
		if (left <= 0) {
			break;
		}
		out.push(block.items.length <= left ? block : { ...block, items: block.items.slice(0, left) });
		left -= block.items.length;
	}
	return out;
}
