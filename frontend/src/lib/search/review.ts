// The state of a Find & Replace review: the matches of one text search (one entry per match, in
// text order), the current one, the matches skipped and the counts. Each step answers a new
// state; the panel jumps the editor to the current match after a step that leaves one.
//
// Positions are character offsets (Unicode scalar values) into a chapter's plain text, as the
// back end counts them; a replacement moves the later matches of its chapter by its length
// difference counted the same way.

export interface ReviewMatch {
	chapter_id: number;
	chapter_title: string;
	matched_text: string;
	context: string;
	/** The text just before the match and the match (distinguishes it in the context). */
	anchor?: string;
	char_position: number;
}

export interface ReviewState {
	matches: readonly ReviewMatch[];
	index: number;
	skipped: ReadonlySet<string>;
	replaced: number;
	skippedCount: number;
	/** No unskipped match remains. */
	done: boolean;
}

/** "Replace all remaining" gives up after this many steps even if matches remain. */
export const REPLACE_ALL_STEPS = 5000;

export const matchKey = (m: ReviewMatch): string =>
	`${m.chapter_id}:${m.char_position}:${m.matched_text}`;

const charLength = (s: string): number => {
	let n = 0;
	for (const _ of s) {
		n++;
	}
	return n;
};

export function startReview(matches: readonly ReviewMatch[]): ReviewState {
	return {
		matches,
		index: 0,
		skipped: new Set(),
		replaced: 0,
		skippedCount: 0,
		done: matches.length === 0
	};
}

/** The index of the first match at or after `from` that is not skipped, or -1. */
export function nextUnskipped(state: ReviewState, from: number): number {
	for (let i = Math.max(0, from); i < state.matches.length; i++) {
		if (!state.skipped.has(matchKey(state.matches[i]))) {
			return i;
		}
	}
	return -1;
}

/** The match under review; none once the review is done. */
export function currentMatch(state: ReviewState): ReviewMatch | null {
	return state.done ? null : (state.matches[state.index] ?? null);
}

/** The number the "Replace all remaining" question names. */
export function remainingCount(state: ReviewState): number {
	return Math.max(0, state.matches.length - state.index);
}

// Moves to the first unskipped match at or after `from`; done when there is none (the index then
// stays where it was).
function settle(state: ReviewState, from: number): ReviewState {
	const next = nextUnskipped(state, from);
	return next === -1 ? { ...state, done: true } : { ...state, index: next, done: false };
}

// The current match was replaced by `replacement`: it leaves the list, the later matches of its
// chapter move by the length difference, and the skipped keys of its chapter (now stale) go.
function removeReplaced(state: ReviewState, replacement: string): ReviewState {
	const gone = state.matches[state.index];
	const shift = charLength(replacement) - charLength(gone.matched_text);
	const matches = state.matches
		.filter((_, i) => i !== state.index)
		.map((m) =>
			m.chapter_id === gone.chapter_id && m.char_position > gone.char_position
				? { ...m, char_position: m.char_position + shift }
				: m
		);
	const prefix = `${gone.chapter_id}:`;
	const skipped = new Set([...state.skipped].filter((k) => !k.startsWith(prefix)));
	return { ...state, matches, skipped, replaced: state.replaced + 1 };
}

/** After the editor replaced the current match. */
export function afterReplace(state: ReviewState, replacement: string): ReviewState {
	if (currentMatch(state) === null) {
		return state;
	}
	const next = removeReplaced(state, replacement);
	return settle(next, next.index);
}

/** Skips the current match (also after a replacement that found nothing). */
export function afterSkip(state: ReviewState): ReviewState {
	const m = currentMatch(state);
	if (m === null) {
		return state;
	}
	const skipped = new Set(state.skipped).add(matchKey(m));
	return settle({ ...state, skipped, skippedCount: state.skippedCount + 1 }, state.index + 1);
}

/** Replaces from the current match on, one step per match (a skipped match passed over, or one
 *  replacement tried), at most `limit` steps. A replacement that finds nothing marks its match
 *  skipped without counting it. Stopped by the bound with matches left, the review stays on the
 *  next unskipped match; a failing `replace` ends the loop where it stands, with its error. */
export async function replaceAll(
	state: ReviewState,
	replace: (m: ReviewMatch) => Promise<boolean>,
	replacement: string,
	limit = REPLACE_ALL_STEPS
): Promise<{ state: ReviewState; error?: unknown }> {
	if (state.done) {
		return { state };
	}
	// One working copy for the whole run, changed in place: building a new list at every step
	// made a run over a few thousand matches spend seconds on bookkeeping alone.
	const matches = state.matches.map((m) => ({ ...m }));
	const added = charLength(replacement);
	let skipped = new Set(state.skipped);
	let replaced = state.replaced;
	let index = state.index;
	const now = (): ReviewState => ({ ...state, matches, index, skipped, replaced });
	const skipTo = (from: number) => {
		const next = nextUnskipped(now(), from);
		index = next === -1 ? matches.length : next;
	};
	for (let steps = 0; steps < limit && index < matches.length; steps++) {
		const m = matches[index];
		const key = matchKey(m);
		if (skipped.has(key)) {
			skipTo(index);
			continue;
		}
		let ok: boolean;
		try {
			ok = await replace({ ...m });
		} catch (error) {
			return { state: now(), error };
		}
		if (ok) {
			// As removeReplaced: the later matches of its chapter move, its skipped keys go.
			matches.splice(index, 1);
			const shift = added - charLength(m.matched_text);
			if (shift !== 0) {
				for (const other of matches) {
					if (other.chapter_id === m.chapter_id && other.char_position > m.char_position) {
						other.char_position += shift;
					}
				}
			}
			const prefix = `${m.chapter_id}:`;
			if (skipped.size > 0) {
				skipped = new Set([...skipped].filter((k) => !k.startsWith(prefix)));
			}
			replaced++;
		} else {
			skipped.add(key);
			index++;
		}
		skipTo(index);
	}
	return { state: settle(now(), index) };
}
