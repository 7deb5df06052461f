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

// The text lower-cased with every index kept, or null where the whole text cannot be lowered at
// once: a character whose lower case has another length, or a capital sigma (lowered by its
// neighbours).
function lowerSameLength(s: string): string | null {
	if (s.includes('\u03a3')) {
		return null;
	}
	const l = s.toLowerCase();
	return l.length === s.length ? l : null;
}

// The code point before UTF-16 index `i` and the one at `i`, as texts ('' at an edge).
function pointBefore(s: string, i: number): string {
	if (i <= 0) {
		return '';
	}
	const low = s.charCodeAt(i - 1);
	return low >= 0xdc00 && low <= 0xdfff && i >= 2 ? s.slice(i - 2, i) : s.slice(i - 1, i);
}

function pointAt(s: string, i: number): string {
	const c = s.codePointAt(i);
	return c === undefined ? '' : String.fromCodePoint(c);
}

// Every start of `needle` in `hay` (overlapping ones too), in characters, found with indexOf;
// `hay` and `text` share their UTF-16 indices.
function startsBySearch(text: string, hay: string, needle: string, wholeWord: boolean): number[] {
	const out: number[] = [];
	let unit = 0;
	let chars = 0;
	for (let i = hay.indexOf(needle); i !== -1; i = hay.indexOf(needle, i + 1)) {
		for (; unit < i; unit++) {
			const c = text.charCodeAt(unit);
			if (c < 0xdc00 || c > 0xdfff) {
				chars++;
			}
		}
		if (wholeWord) {
			const before = pointBefore(text, i);
			const after = pointAt(text, i + needle.length);
			if ((before && WORD_CHAR.test(before)) || (after && WORD_CHAR.test(after))) {
				continue;
			}
		}
		out.push(chars);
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
	if (needle === '') {
		return null;
	}
	const wholeWord = options.wholeWord === true;
	const hay = lowerSameLength(text);
	const want = lowerSameLength(needle);
	if (options.caseSensitive === true || (hay !== null && want !== null)) {
		const passes: (() => number[])[] = [];
		if (options.caseSensitive !== false) {
			passes.push(() => startsBySearch(text, text, needle, wholeWord));
		}
		if (options.caseSensitive !== true && hay !== null && want !== null) {
			passes.push(() => startsBySearch(text, hay, want, wholeWord));
		}
		return nearest(passes, hint, Array.from(needle).length);
	}
	return findNearestByCharacter(text, needle, hint, options);
}

function nearest(passes: (() => number[])[], hint: number, length: number): CharRange | null {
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
		return { start: best, end: best + length };
	}
	return null;
}

/** `findNearestMatch` one character at a time: for texts whose lower case changes lengths. */
export function findNearestByCharacter(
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
	return nearest(passes, hint, n.length);
}
