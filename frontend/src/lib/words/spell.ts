// The words of a chapter that the spell step tests, and the marks of the misspelt ones. A token is
// a run of Latin letters and apostrophes inside one text block: it runs on across formatting
// changes (a bold first letter does not split a word) but stops at a block's end and at any
// inline leaf that is not text. Offsets are character (scalar) indices of the editor's plain text,
// the same the entity scanner reports, so an emoji before a word shifts nothing.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { PlainText } from '$lib/editor/plain-text';

/** A word of the text as tested: written as in the text, its offsets with any edge apostrophes. */
export interface Occurrence {
	word: string;
	start: number;
	end: number;
}

/** A span of the plain text (an entity match), `end` exclusive. */
export interface Span {
	start: number;
	end: number;
}

/** A mark to draw: an editor range and the word it marks. */
export interface SpellMark {
	from: number;
	to: number;
	word: string;
}

const TOKEN = /[a-zA-Z\u00C0-\u024F'\u2019]+/g;
const EDGE_APOSTROPHES = /^['\u2019]+|['\u2019]+$/g;

/** The plain-text index of the character at editor position `pos`, or -1 when none is there.
 *  The map rises with the text; the line feeds between blocks share the next block's start, so
 *  the character is the last index holding that position. */
export function plainIndexAt(map: readonly number[], pos: number): number {
	let lo = 0;
	let hi = map.length - 1;
	let found = -1;
	while (lo <= hi) {
		const mid = (lo + hi) >> 1;
		if (map[mid] <= pos) {
			found = mid;
			lo = mid + 1;
		} else {
			hi = mid - 1;
		}
	}
	return found >= 0 && map[found] === pos ? found : -1;
}

/** One flag per plain-text character: set where an entity match covers it. */
export function coveredBy(spans: readonly Span[], length: number): Uint8Array {
	const covered = new Uint8Array(length);
	for (const s of spans) {
		const a = Math.max(0, Math.trunc(s.start));
		const b = Math.min(length, Math.trunc(s.end));
		if (a < b) {
			covered.fill(1, a, b);
		}
	}
	return covered;
}

function anyCovered(covered: Uint8Array, start: number, end: number): boolean {
	for (let i = start; i < end && i < covered.length; i++) {
		if (covered[i]) {
			return true;
		}
	}
	return false;
}

/** The text runs of each text block: text nodes side by side, cut at every other inline node. */
function eachRun(doc: PMNode, visit: (text: string, pos: number) => void): void {
	doc.descendants((node, pos) => {
		if (!node.isTextblock) {
			return true;
		}
		let run = '';
		let runPos = -1;
		node.forEach((child, offset) => {
			if (child.isText) {
				if (run === '') {
					runPos = pos + 1 + offset;
				}
				run += child.text ?? '';
			} else if (run !== '') {
				visit(run, runPos);
				run = '';
			}
		});
		if (run !== '') {
			visit(run, runPos);
		}
		return false;
	});
}

/** The words of the document to test, in document order, less those an entity match touches. */
export function collectOccurrences(
	doc: PMNode,
	plain: PlainText,
	matches: readonly Span[]
): Occurrence[] {
	const covered = coveredBy(matches, plain.map.length);
	const out: Occurrence[] = [];
	eachRun(doc, (text, runPos) => {
		for (const m of text.matchAll(TOKEN)) {
			const token = m[0];
			if (token.length < 2) {
				continue;
			}
			const start = plainIndexAt(plain.map, runPos + (m.index ?? 0));
			if (start < 0) {
				continue;
			}
			// Token characters are all in the Basic Multilingual Plane: one index each.
			const end = start + token.length;
			if (anyCovered(covered, start, end)) {
				continue;
			}
			const word = token.replace(EDGE_APOSTROPHES, '');
			if (word.length < 2) {
				continue;
			}
			out.push({ word, start, end });
		}
	});
	return out;
}

/** The distinct written forms of `occurrences` the cache does not hold, in order of first use. */
export function uncachedWords(
	occurrences: readonly Occurrence[],
	cache: ReadonlyMap<string, boolean>
): string[] {
	const seen = new Set<string>();
	const out: string[] = [];
	for (const o of occurrences) {
		if (!cache.has(o.word) && !seen.has(o.word)) {
			seen.add(o.word);
			out.push(o.word);
		}
	}
	return out;
}

/** The marks of the misspelt occurrences: none inside an entity match, and none on the word that
 *  holds the caret (`caret` null while a range is selected), ends included. */
export function spellMarks(
	occurrences: readonly Occurrence[],
	plain: PlainText,
	matches: readonly Span[],
	caret: number | null
): SpellMark[] {
	const covered = coveredBy(matches, plain.map.length);
	const out: SpellMark[] = [];
	for (const o of occurrences) {
		if (o.end > plain.map.length || anyCovered(covered, o.start, o.end)) {
			continue;
		}
		const from = plain.map[o.start];
		const to = plain.map[o.end - 1] + 1;
		if (caret !== null && caret >= from && caret <= to) {
			continue;
		}
		out.push({ from, to, word: o.word });
	}
	return out;
}

/** The pieces "Add to dictionary" stores for a text: each white-space-separated piece with its
 *  edge apostrophes trimmed, once each; a single word gives itself. */
export function dictionaryPieces(text: string): string[] {
	const out: string[] = [];
	for (const raw of text.split(/\s+/)) {
		const piece = raw.replace(EDGE_APOSTROPHES, '');
		if (piece !== '' && !out.includes(piece)) {
			out.push(piece);
		}
	}
	return out;
}
