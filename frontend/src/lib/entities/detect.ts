// The rules of the Detect and References views: candidate order, the go-to cycle through a
// candidate's locations, the counts' wording and the loads that turn a failure into the empty view.
import type { EntityCandidate, EntityReferences } from '$lib/api';
import { contextSegments, plural, type Segment } from '$lib/analysis/repetition';

export type { EntityCandidate, EntityReferences };
export type CandidateLocation = EntityCandidate['locations'][number];

/** The candidate being browsed and the index of its current location. */
export interface Browse {
	text: string;
	index: number;
}

/** Highest count first; equal counts by text in locale order. */
export function sortCandidates(list: readonly EntityCandidate[]): EntityCandidate[] {
	return [...list].sort((a, b) => b.count - a.count || a.text.localeCompare(b.text));
}

/** The browse state after a go-to click on `candidate`: its first location when another (or none)
 *  was browsed, else the next one, wrapping after the last. Null when it has no locations. */
export function nextBrowse(browse: Browse | null, candidate: EntityCandidate): Browse | null {
	const n = candidate.locations.length;
	if (n === 0) {
		return browse;
	}
	if (browse?.text !== candidate.text) {
		return { text: candidate.text, index: 0 };
	}
	return { text: candidate.text, index: (browse.index + 1) % n };
}

/** The location whose context a card shows: the browsed one, else the first. */
export function shownLocation(
	browse: Browse | null,
	candidate: EntityCandidate
): CandidateLocation | undefined {
	const i = browse?.text === candidate.text ? browse.index : 0;
	return candidate.locations[i];
}

/** "1/3" for the browsed candidate, null for the others. */
export function browsePosition(browse: Browse | null, candidate: EntityCandidate): string | null {
	return browse?.text === candidate.text
		? `${browse.index + 1}/${candidate.locations.length}`
		: null;
}

export function withoutCandidate(
	list: readonly EntityCandidate[],
	text: string
): EntityCandidate[] {
	return list.filter((c) => c.text !== text);
}

export const candidatesFound = (n: number) => `${n} candidate${plural(n)} found`;
export const mentionsText = (n: number) => `${n} mention${plural(n)}`;

/** The context cut into pieces, the candidate's whole-word occurrences (any case) marked. The
 *  candidate is escaped before it becomes a pattern, so "(" or "." in it match only themselves. */
export function candidateContext(context: string, candidate: string): Segment[] {
	return contextSegments(context, [candidate]);
}

/** Runs the detection; a failure is logged and gives no candidates. */
export async function loadCandidates(
	detect: () => Promise<EntityCandidate[]>
): Promise<EntityCandidate[]> {
	try {
		return sortCandidates(await detect());
	} catch (err) {
		console.error('Detection failed:', err);
		return [];
	}
}

/** Runs the reference search; a failure is logged and counts as no result. */
export async function loadReferences(
	find: () => Promise<EntityReferences | null>
): Promise<EntityReferences | null> {
	try {
		return (await find()) ?? null;
	} catch (err) {
		console.error('Find references failed:', err);
		return null;
	}
}
