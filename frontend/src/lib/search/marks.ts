// Marking the occurrences of a text in a snippet. The result is a list of plain-text pieces that
// the panel draws as text nodes, so nothing in a snippet is ever read as markup; occurrences are
// found in the snippet itself by comparing characters, never through a pattern built from it.

export interface Piece {
	text: string;
	/** Whether the piece is an occurrence. */
	mark: boolean;
	/** The mark's colour (entity marks only). */
	color?: string;
}

// Lower-cases character by character, keeping a character whose lower case is not one character,
// so that both texts keep their indices.
function lowered(chars: readonly string[]): string[] {
	return chars.map((c) => {
		const l = c.toLowerCase();
		return l.length === c.length || Array.from(l).length === 1 ? l : c;
	});
}

function matchesAt(hay: readonly string[], at: number, needle: readonly string[]): boolean {
	if (at + needle.length > hay.length) {
		return false;
	}
	for (let j = 0; j < needle.length; j++) {
		if (hay[at + j] !== needle[j]) {
			return false;
		}
	}
	return true;
}

function pieces(chars: readonly string[], spans: readonly [number, number, string?][]): Piece[] {
	const out: Piece[] = [];
	let at = 0;
	for (const [start, end, color] of spans) {
		if (start > at) {
			out.push({ text: chars.slice(at, start).join(''), mark: false });
		}
		const piece: Piece = { text: chars.slice(start, end).join(''), mark: true };
		if (color !== undefined) {
			piece.color = color;
		}
		out.push(piece);
		at = end;
	}
	if (at < chars.length || out.length === 0) {
		out.push({ text: chars.slice(at).join(''), mark: false });
	}
	return out;
}

// The text lower-cased with every index kept, or null where that cannot be had from the whole
// text at once: a character whose lower case has another length, or a capital sigma (its lower
// case depends on the letters around it).
function lowerSameLength(s: string): string | null {
	if (s.includes('\u03a3')) {
		return null;
	}
	const l = s.toLowerCase();
	return l.length === s.length ? l : null;
}

// The common case in a few string searches: occurrences found with indexOf on texts whose
// indices match the snippet's.
function markFast(snippet: string, hay: string, want: string): Piece[] {
	const out: Piece[] = [];
	let at = 0;
	for (let i = hay.indexOf(want); i !== -1; i = hay.indexOf(want, i + want.length)) {
		if (i > at) {
			out.push({ text: snippet.slice(at, i), mark: false });
		}
		out.push({ text: snippet.slice(i, i + want.length), mark: true });
		at = i + want.length;
	}
	if (at < snippet.length || out.length === 0) {
		out.push({ text: snippet.slice(at), mark: false });
	}
	return out;
}

/** The snippet with every occurrence of `needle` marked, left to right without overlaps,
 *  ignoring case unless `caseSensitive`. An empty needle marks nothing. */
export function markOccurrences(snippet: string, needle: string, caseSensitive = false): Piece[] {
	if (needle === '') {
		return [{ text: snippet, mark: false }];
	}
	const hay = caseSensitive ? snippet : lowerSameLength(snippet);
	const want = caseSensitive ? needle : lowerSameLength(needle);
	if (hay !== null && want !== null) {
		return markFast(snippet, hay, want);
	}
	return markByCharacter(snippet, needle, caseSensitive);
}

/** `markOccurrences` one character at a time: for texts whose lower case changes lengths. */
export function markByCharacter(snippet: string, needle: string, caseSensitive = false): Piece[] {
	const raw = Array.from(snippet);
	const n = Array.from(needle);
	if (n.length === 0) {
		return pieces(raw, []);
	}
	const hay = caseSensitive ? raw : lowered(raw);
	const want = caseSensitive ? n : lowered(n);
	const spans: [number, number][] = [];
	for (let i = 0; i + want.length <= hay.length;) {
		if (matchesAt(hay, i, want)) {
			spans.push([i, i + want.length]);
			i += want.length;
		} else {
			i++;
		}
	}
	return pieces(raw, spans);
}

export interface MarkedEntity {
	name: string;
	color: string;
	aliases: readonly string[];
}

/** Grey for a marked text that no entity's name or alias equals. */
export const UNKNOWN_MARK_COLOUR = '#666';

/** The text with every occurrence of the entities' names and aliases marked, ignoring case, in
 *  the colour of the entity whose name or alias equals the marked text (the first such entity);
 *  at each place the longest name is tried first. */
export function markEntities(text: string, entities: readonly MarkedEntity[]): Piece[] {
	const raw = Array.from(text);
	const terms = new Map<string, string[]>();
	const colours = new Map<string, string>();
	for (const e of entities) {
		for (const term of [e.name, ...e.aliases]) {
			const chars = lowered(Array.from(term));
			const key = chars.join('');
			if (chars.length > 0 && !terms.has(key)) {
				terms.set(key, chars);
				colours.set(key, e.color);
			}
		}
	}
	const ordered = [...terms.values()].sort((a, b) => b.length - a.length);
	if (ordered.length === 0) {
		return pieces(raw, []);
	}
	const hay = lowered(raw);
	const spans: [number, number, string][] = [];
	for (let i = 0; i < hay.length;) {
		const hit = ordered.find((t) => matchesAt(hay, i, t));
		if (hit) {
			spans.push([i, i + hit.length, colours.get(hit.join('')) ?? UNKNOWN_MARK_COLOUR]);
			i += hit.length;
		} else {
			i++;
		}
	}
	return pieces(raw, spans);
}

/** A mark's background: the colour at 19% opacity ("30" after a six-digit colour code). */
export function markBackground(color: string): string {
	const c = color.trim();
	if (/^#[0-9a-f]{6}$/i.test(c)) {
		return `${c}30`;
	}
	const short = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/i.exec(c);
	if (short) {
		return `#${short[1]}${short[1]}${short[2]}${short[2]}${short[3]}${short[3]}30`;
	}
	return `color-mix(in srgb, ${c} 19%, transparent)`;
}
