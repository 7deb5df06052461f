// The "Before"/"After" preview of a Find & Replace match: a window of its context around the
// occurrence of the matched text nearest the context's middle, cut at spaces. Lengths count
// characters (Unicode scalar values).

export const PREVIEW_SIDE = 60;

export interface Preview {
	/** "..." when the window does not start at the context's start, else empty. */
	lead: string;
	before: string;
	/** The occurrence as it stands in the context. */
	match: string;
	after: string;
	/** "..." when the window does not reach the context's end, else empty. */
	tail: string;
}

function lowerChars(chars: readonly string[]): string[] {
	return chars.map((c) => {
		const l = c.toLowerCase();
		return Array.from(l).length === 1 ? l : c;
	});
}

function occurrences(hay: readonly string[], needle: readonly string[]): number[] {
	const out: number[] = [];
	outer: for (let i = 0; i + needle.length <= hay.length; i++) {
		for (let j = 0; j < needle.length; j++) {
			if (hay[i + j] !== needle[j]) {
				continue outer;
			}
		}
		out.push(i);
	}
	return out;
}

/** The preview window, or null when the context holds no occurrence (it is then shown whole and
 *  unmarked). `caseSensitive` compares exactly, else both texts lowered. The match's `anchor` (the
 *  text just before it and the match itself), when the context holds it, tells the match from
 *  other occurrences of the same text: a short context may have its middle elsewhere. */
export function previewWindow(
	context: string,
	matched: string,
	caseSensitive: boolean,
	anchor = '',
	side = PREVIEW_SIDE
): Preview | null {
	const chars = Array.from(context);
	const needle = Array.from(matched);
	if (needle.length === 0) {
		return null;
	}
	const lead = Array.from(anchor);
	const anchored = anchor.endsWith(matched)
		? occurrences(chars, lead).map((s) => s + lead.length - needle.length)
		: [];
	const starts =
		anchored.length > 0
			? anchored
			: caseSensitive
				? occurrences(chars, needle)
				: occurrences(lowerChars(chars), lowerChars(needle));
	if (starts.length === 0) {
		return null;
	}
	// Doubled distances from the middle, so that centres between characters compare exactly.
	const middle = chars.length;
	const distance = (s: number) => Math.abs(2 * s + needle.length - middle);
	let occ = starts[0];
	for (const s of starts) {
		if (distance(s) < distance(occ)) {
			occ = s;
		}
	}
	const occEnd = occ + needle.length;
	let start = Math.max(0, occ - side);
	let end = Math.min(chars.length, occEnd + side);
	if (start > 0) {
		const space = chars.indexOf(' ', start);
		if (space !== -1 && space < occ) {
			start = space + 1;
		}
	}
	if (end < chars.length) {
		const space = chars.lastIndexOf(' ', end);
		if (space >= occEnd) {
			end = space;
		}
	}
	return {
		lead: start > 0 ? '...' : '',
		before: chars.slice(start, occ).join(''),
		match: chars.slice(occ, occEnd).join(''),
		after: chars.slice(occEnd, end).join(''),
		tail: end < chars.length ? '...' : ''
	};
}
