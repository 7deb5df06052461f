// Finding a text in the editor's plain text for a navigation request: the match nearest to the
// position hint, with the case and whole-word rules of the request.

export interface MatchOptions {
	/** true: exact matches only; false: case-blind only; unset: exact first, case-blind if none. */
	caseSensitive?: boolean;
	wholeWord?: boolean;
}

/** A request to show a text of a chapter; the position is a character offset in the plain text
 *  (the hint for the nearest match) or an editor range. */
export interface NavigationRequest extends MatchOptions {
	chapterId: number;
	searchText?: string;
	position?: number | { pmFrom: number; pmTo: number };
}

/** A match in characters (Unicode scalar values): [start, end). */
export interface CharRange {
	start: number;
	end: number;
}

const WORD_CHAR = /[\p{L}\p{N}_]/u;

// Lower-cases character by character, keeping a character whose lower case is not one character,
// so that indices stay the same in both texts.
function lowerChars(chars: string[]): string[] {
	return chars.map((c) => {
		const l = c.toLowerCase();
		return Array.from(l).length === 1 ? l : c;
	});
}

function allMatches(hay: string[], needle: string[], wholeWord: boolean): number[] {
	const out: number[] = [];
	const n = needle.length;
	outer: for (let i = 0; i + n <= hay.length; i++) {
		for (let j = 0; j < n; j++) {
			if (hay[i + j] !== needle[j]) {
				continue outer;
			}
		}
		if (wholeWord) {
			const before = i > 0 ? hay[i - 1] : '';
			const after = i + n < hay.length ? hay[i + n] : '';
			if ((before && WORD_CHAR.test(before)) || (after && WORD_CHAR.test(after))) {
				continue;
			}
		}
		out.push(i);
	}
	return out;
}

/** The match of `needle` in `text` nearest to `hint` (earliest on a tie), or null. */
export function findNearestMatch(
	text: string,
	needle: string,
	hint: number,
	options: MatchOptions = {}
): CharRange | null {
	const n = Array.from(needle);
	if (n.length === 0) {
		return null;
	}
	const chars = Array.from(text);
	const wholeWord = options.wholeWord === true;
	const passes: (() => number[])[] = [];
	if (options.caseSensitive !== false) {
		passes.push(() => allMatches(chars, n, wholeWord));
	}
	if (options.caseSensitive !== true) {
		passes.push(() => allMatches(lowerChars(chars), lowerChars(n), wholeWord));
	}
	for (const pass of passes) {
		const starts = pass();
		if (starts.length === 0) {
			continue;
		}
		let best = starts[0];
		for (const s of starts) {
			if (Math.abs(s - hint) < Math.abs(best - hint)) {
				best = s;
			}
		}
		return { start: best, end: best + n.length };
	}
	return null;
}
