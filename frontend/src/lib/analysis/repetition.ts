// Pure rules of the repetition tools: which words the entity boxes hide, the word filter, ranks
// against a comparison work and their re-sorting, and the highlighted contexts.

export interface NamedEntity {
	name: string;
	entity_type: string;
	aliases?: readonly string[] | null;
}

export type EntityKind = 'character' | 'place' | 'thing' | 'other';

export const EXCLUSION_BOXES: readonly { kind: EntityKind; label: string }[] = [
	{ kind: 'character', label: 'Characters' },
	{ kind: 'place', label: 'Places' },
	{ kind: 'thing', label: 'Things' },
	{ kind: 'other', label: 'Other' }
];

/** The lowercased names and aliases of the entities of the ticked kinds, each with its
 *  white-space parts of two or more characters. */
export function exclusionSet(
	entities: readonly NamedEntity[],
	ticked: ReadonlySet<string>
): Set<string> {
	const out = new Set<string>();
	for (const entity of entities) {
		if (!ticked.has(entity.entity_type)) {
			continue;
		}
		for (const name of [entity.name, ...(entity.aliases ?? [])]) {
			const lower = name.toLowerCase();
			out.add(lower);
			for (const part of lower.split(/\s+/)) {
				if (part.length >= 2) {
					out.add(part);
				}
			}
		}
	}
	return out;
}

/** The trimmed, lowercased filter; null when it filters nothing. */
function needle(filter: string): string | null {
	const n = filter.trim().toLowerCase();
	return n === '' ? null : n;
}

export function passesFilter(word: string, filter: string): boolean {
	const n = needle(filter);
	return n === null || word.includes(n);
}

/** The words of `list` not hidden by `excluded`, through the filter, in their order. */
export function shownWords<T extends { word: string }>(
	list: readonly T[],
	excluded: ReadonlySet<string>,
	filter: string
): T[] {
	return list.filter((w) => !excluded.has(w.word) && passesFilter(w.word, filter));
}

export interface CountedWord {
	word: string;
	total_count: number;
}

/** A word's length as the scan measures it: in UTF-8 bytes ("café" is 5). */
export function scanLength(word: string): number {
	let bytes = 0;
	for (const ch of word) {
		const c = ch.codePointAt(0) ?? 0;
		bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
	}
	return bytes;
}

/**
 * The comparison work's words that pass the same rules as the manuscript's shown words: the entity
 * exclusion, the word filter, the minimum length (in UTF-8 bytes, as the scan measures) and the
 * minimum occurrences. An empty field (null) counts as the command's default (4 and 2).
 */
export function comparisonWords(
	list: readonly CountedWord[],
	excluded: ReadonlySet<string>,
	fields: { minLength: number | null; minCount: number | null; filter: string }
): CountedWord[] {
	const len = fields.minLength ?? 4;
	const count = fields.minCount ?? 2;
	return shownWords(list, excluded, fields.filter).filter(
		(w) => scanLength(w.word) >= len && w.total_count >= count
	);
}

export type SortMode = 'rank' | 'risers' | 'fallers';

export const SORT_LABELS: Record<SortMode, string> = {
	rank: 'Sort: by rank',
	risers: '▲ Biggest risers',
	fallers: '▼ Biggest fallers'
};

export function nextSort(mode: SortMode): SortMode {
	return mode === 'rank' ? 'risers' : mode === 'risers' ? 'fallers' : 'rank';
}

export interface RankedRow<T> {
	item: T;
	rank: number;
	/** The word's rank in the other list, or null when it lacks the word. */
	otherRank: number | null;
}

export type RankChange =
	| { kind: 'new'; text: 'NEW' }
	| { kind: 'same'; text: '—' }
	| { kind: 'up'; text: string }
	| { kind: 'down'; text: string }
	| { kind: 'below'; text: string };

/** NEW, —, ▲n (the other list ranks it lower) or ▼n. */
export function rankChange(rank: number, otherRank: number | null): RankChange {
	if (otherRank === null) {
		return { kind: 'new', text: 'NEW' };
	}
	if (otherRank === rank) {
		return { kind: 'same', text: '—' };
	}
	return otherRank > rank
		? { kind: 'up', text: `▲${otherRank - rank}` }
		: { kind: 'down', text: `▼${rank - otherRank}` };
}

/**
 * A manuscript row's change against a stored list that keeps only words seen at least `kept`
 * times. A word that list lacks but that is seen fewer than `kept` times here is marked "<kept":
 * the list cannot tell whether the other work uses it, so it is not called NEW (a manuscript
 * compared with its own stored list then shows no NEW at all).
 */
export function storedRankChange(
	row: { rank: number; otherRank: number | null; item: CountedWord },
	kept: number
): RankChange {
	if (row.otherRank === null && row.item.total_count < kept) {
		return { kind: 'below', text: `<${kept}` };
	}
	return rankChange(row.rank, row.otherRank);
}

/** `list` ranked against `other` and sorted by `mode`: risers by (other rank − rank) largest first,
 *  fallers smallest first, words missing from the other list last in rank order. */
export function rankedRows<T extends { word: string }>(
	list: readonly T[],
	other: readonly { word: string }[],
	mode: SortMode
): RankedRow<T>[] {
	const otherRanks = new Map<string, number>();
	other.forEach((w, i) => {
		if (!otherRanks.has(w.word)) {
			otherRanks.set(w.word, i + 1);
		}
	});
	const rows = list.map((item, i) => ({
		item,
		rank: i + 1,
		otherRank: otherRanks.get(item.word) ?? null
	}));
	if (mode === 'rank') {
		return rows;
	}
	const sign = mode === 'risers' ? -1 : 1;
	return rows.sort((a, b) => {
		if (a.otherRank === null || b.otherRank === null) {
			return a.otherRank === b.otherRank ? a.rank - b.rank : a.otherRank === null ? 1 : -1;
		}
		const d = sign * (a.otherRank - a.rank - (b.otherRank - b.rank));
		return d !== 0 ? d : a.rank - b.rank;
	});
}

/** A bar's width in percent of the top count. */
export function barWidth(count: number, top: number): number {
	return top > 0 ? Math.min(100, (count / top) * 100) : 0;
}

/** The chapters of a word with a count above 0, most first (equal counts in chapter order). */
export function chaptersByCount<T extends { count: number }>(chapters: readonly T[]): T[] {
	return chapters.filter((c) => c.count > 0).sort((a, b) => b.count - a.count);
}

function escapeRegExp(text: string): string {
	return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

export interface Segment {
	text: string;
	/** A whole-word occurrence of one of the words. */
	hit: boolean;
}

/** The context cut into plain and marked pieces: every whole-word occurrence of one of `words`
 *  (any case, ASCII word boundaries, a multi-word entry across any run of white space) is a hit.
 *  The page draws the pieces as text, so "&" and "<" of a context never become markup. */
export function contextSegments(context: string, words: readonly string[]): Segment[] {
	const alternatives = words
		.map((w) => w.trim())
		.filter((w) => w !== '')
		.sort((a, b) => b.length - a.length)
		.map((w) => w.split(/\s+/).map(escapeRegExp).join('\\s+'));
	if (alternatives.length === 0) {
		return context === '' ? [] : [{ text: context, hit: false }];
	}
	const pattern = new RegExp(
		`(?<![A-Za-z0-9_])(?:${alternatives.join('|')})(?![A-Za-z0-9_])`,
		'gi'
	);
	const out: Segment[] = [];
	let last = 0;
	for (const m of context.matchAll(pattern)) {
		if (m.index > last) {
			out.push({ text: context.slice(last, m.index), hit: false });
		}
		out.push({ text: m[0], hit: true });
		last = m.index + m[0].length;
	}
	if (last < context.length) {
		out.push({ text: context.slice(last), hit: false });
	}
	return out;
}

/** "s" unless n is 1. */
export const plural = (n: number) => (n === 1 ? '' : 's');

/** The Cluster Finder's hint over its fields (an emptied field shows as nothing). */
export function clusterHint(minCount: number | null, window: number | null): string {
	return `Flag words appearing ${minCount ?? ''}+ times within ${window ?? ''} words`;
}

/** A cluster's badge: "4× within 100 words — Chapter One". */
export function clusterBadge(c: { count: number; window_words: number; chapter_title: string }) {
	return `${c.count}× within ${c.window_words} words — ${c.chapter_title}`;
}

/** A similarity as a whole percentage. */
export const percent = (similarity: number) => `${Math.round(similarity * 100)}%`;

/** The badge colour of a similar-phrasing group by its average similarity. */
export function similarityColour(avg: number): string {
	return avg >= 0.9 ? '#dc2626' : avg >= 0.8 ? '#ea580c' : avg >= 0.7 ? '#d97706' : '#ca8a04';
}

/** An occurrence's similarity as "NN%", or null at exactly 1. */
export function similarityText(similarity: number): string | null {
	return similarity < 1 ? `${Math.round(similarity * 100)}%` : null;
}

/** A sentence between curly quotation marks, unless it begins or ends with a double quotation
 *  mark of its own ("“Yes,” said Anne."): such a sentence is shown as it stands, so that no mark is
 *  doubled and none stands alone at its other end. */
export function quotedSentence(sentence: string): string {
	return /^["“”]|["“”]$/u.test(sentence) ? sentence : `“${sentence}”`;
}

/** A number field's value for a command: an emptied field (NaN, null or '') gives null. */
export function fieldValue(value: number | string | null | undefined): number | null {
	if (value === null || value === undefined || value === '') {
		return null;
	}
	const n = typeof value === 'number' ? value : Number(value);
	return Number.isFinite(n) ? n : null;
}

/** The fields of an entity the analysis panel reads. */
export interface PanelEntity extends NamedEntity {
	id: number;
	color?: string | null;
}
