// The editor's plain text of a chapter and the map from its characters back to editor positions.
// The text is the back end's plain text of the same chapter (top-level blocks joined by two line
// feeds, nested blocks run together), so offsets the back end reports (mentions, search hits,
// dialogue) index it directly. Characters are Unicode scalar values, as the back end counts them:
// a character outside the Basic Multilingual Plane is one entry although it spans two positions.
import type { Node as PMNode } from '@tiptap/pm/model';

export interface PlainText {
	text: string;
	/** Editor position of each character of `text`, by character (scalar) index. */
	map: number[];
}

export function plainTextWithMap(doc: PMNode): PlainText {
	let text = '';
	const map: number[] = [];
	doc.forEach((block, offset) => {
		const start = offset + 1;
		if (offset > 0 && text !== '') {
			text += '\n\n';
			map.push(start, start);
		}
		block.descendants((node, pos) => {
			if (!node.isText || !node.text) {
				return true;
			}
			const at = start + pos;
			const t = node.text;
			// By index rather than by iterator (a long chapter has hundreds of thousands of
			// characters): a surrogate pair is one character over two positions.
			for (let i = 0; i < t.length; i++) {
				map.push(at + i);
				const c = t.charCodeAt(i);
				if (c >= 0xd800 && c <= 0xdbff && i + 1 < t.length) {
					const d = t.charCodeAt(i + 1);
					if (d >= 0xdc00 && d <= 0xdfff) {
						i++;
					}
				}
			}
			text += t;
			return false;
		});
	});
	return { text, map };
}

/** The editor range covering characters [start, end) of the plain text: from the first mapped
 *  position to just after the last character. */
export function editorRange(
	plain: PlainText,
	start: number,
	end: number
): { from: number; to: number } | null {
	if (start < 0 || end <= start || end > plain.map.length) {
		return null;
	}
	const chars = Array.from(plain.text);
	const last = end - 1;
	return { from: plain.map[start], to: plain.map[last] + (chars[last]?.length ?? 1) };
}

// A word: a run of letters, digits and the in-word joiners (apostrophe, right single quote,
// hyphen) that holds at least one letter or digit. The stored chapter counts follow the same rule,
// so the live figure and the saved one agree; tests/fixtures/words/word_counts.json holds the
// cases both sides are checked against.
const PIECE = /[\p{Alphabetic}\p{Nd}\p{Nl}\p{No}'\u2019-]+/gu;
const LETTER_OR_DIGIT = /[\p{Alphabetic}\p{Nd}\p{Nl}\p{No}]/u;

/** The number of words of a text. */
export function countTextWords(text: string): number {
	let n = 0;
	for (const [piece] of text.matchAll(PIECE)) {
		if (LETTER_OR_DIGIT.test(piece)) {
			n++;
		}
	}
	return n;
}

const isInsertedBlock = (node: PMNode): boolean => {
	const tracked: unknown = node.attrs.dataTracked;
	if (tracked === undefined || tracked === null) {
		return false;
	}
	return (typeof tracked === 'string' ? tracked : JSON.stringify(tracked)).includes(
		'paragraphInserted'
	);
};

/**
 * The live word count of an editor document. Like the stored count it reads the text before the
 * pending tracked changes: inserted text and inserted blocks are left out, deleted text stays.
 */
export function editorWordCount(doc: PMNode): number {
	let text = '';
	doc.forEach((block) => {
		if (isInsertedBlock(block)) {
			return;
		}
		block.descendants((node) => {
			if (isInsertedBlock(node)) {
				return false;
			}
			if (node.isText && node.text && !node.marks.some((m) => m.type.name === 'insertion')) {
				text += node.text;
			}
			return true;
		});
		text += '\n';
	});
	return countTextWords(text);
}
