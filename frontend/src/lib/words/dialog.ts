// The word dialog's logic: the sentence around the word (sent to sharpen the synonym lookup), the
// word looked up, and which synonyms the list shows.
import type { Node as PMNode } from '@tiptap/pm/model';

/** How far either side of the word the context sentence is looked for, in document positions. */
export const CONTEXT_WINDOW = 600;
/** Synonyms shown before "Show all N". */
export const SYNONYMS_SHOWN = 50;

const SENTENCE_END = /[.!?\n]/;

/** The sentence holding [from, to]: from after the last ".", "!", "?" or line feed before the word
 *  to the first one after it (included), trimmed. Blocks and non-text leaves read as one space.
 *  The text on each side of the word is read apart, so the word's offsets stay exact however many
 *  block boundaries lie before it. */
export function contextSentence(doc: PMNode, from: number, to: number): string {
	const size = doc.content.size;
	const a = Math.max(0, from - CONTEXT_WINDOW);
	const b = Math.min(size, to + CONTEXT_WINDOW);
	const before = doc.textBetween(a, Math.max(a, from), ' ', ' ');
	const word = doc.textBetween(from, to, ' ', ' ');
	const after = doc.textBetween(Math.min(to, b), b, ' ', ' ');
	const text = before + word + after;
	let start = before.length;
	while (start > 0 && !SENTENCE_END.test(text[start - 1])) {
		start--;
	}
	let end = before.length + word.length;
	while (end < text.length && !SENTENCE_END.test(text[end])) {
		end++;
	}
	if (end < text.length) {
		end++;
	}
	return text.slice(start, end).trim();
}

/** The word whose synonyms are asked for: a misspelt word's first suggestion, else the word. */
export function lookupWord(word: string, isMisspelled: boolean, suggestions: readonly string[]) {
	return isMisspelled && suggestions.length > 0 ? suggestions[0] : word;
}

/** The context sent with the lookup: the sentence when the word itself is looked up (in any letter
 *  case) and the sentence is not blank, else null. */
export function lookupContext(lookup: string, word: string, sentence: string): string | null {
	return lookup.toLowerCase() === word.toLowerCase() && sentence.trim() !== '' ? sentence : null;
}

/** The synonyms passing the filter (ignoring case), the first 50 of them unless all are asked for. */
export function shownSynonyms(
	synonyms: readonly string[],
	filter: string,
	showAll: boolean
): { shown: string[]; passing: number } {
	const f = filter.trim().toLowerCase();
	const passing = f === '' ? [...synonyms] : synonyms.filter((s) => s.toLowerCase().includes(f));
	return {
		shown: showAll ? passing : passing.slice(0, SYNONYMS_SHOWN),
		passing: passing.length
	};
}

/** The reply of the synonym lookup as the dialog uses it; a missing list counts as empty. */
export interface SynonymAnswer {
	synonyms: string[];
	found: boolean;
	reranked: boolean;
}

export function synonymAnswer(reply: unknown): SynonymAnswer {
	const r = (reply ?? {}) as Record<string, unknown>;
	const list = Array.isArray(r.synonyms) ? r.synonyms.map(String) : [];
	return { synonyms: list, found: r.found === true, reranked: r.reranked === true };
}
