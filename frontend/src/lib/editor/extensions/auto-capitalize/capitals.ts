// The abbreviation list is the one the back end's sentence splitter reads, so that the editor and
// the analyses agree on where a sentence ends.
import abbreviations from '../../../../../../src/text_utils/abbreviations.json';

/** How much of the block before the caret the rules look at. */
export const LOOK_BACK = 64;

/**
 * Words of the shared list that are also everyday words, and often end a sentence ("He said no.");
 * after them a typed letter is still capitalised.
 */
const EVERYDAY_WORDS = new Set(['no', 'sun', 'sat', 'wed', 'mar']);

/** Periods after these (lower-cased, periods removed) end no sentence. */
const PLAIN = new Set([...abbreviations.plain, 'cf'].filter((word) => !EVERYDAY_WORDS.has(word)));
/** Periods after these (lower-cased, inner periods kept) end no sentence. */
const DOTTED = new Set(abbreviations.dotted);

/**
 * Whether `word`, the text before a period, is a title, an abbreviation or an initial, after
 * which the period ends no sentence. The pronoun "I" is not taken for an initial.
 */
export function isAbbreviation(word: string): boolean {
	if (/^\p{Lu}$/u.test(word)) {
		return word !== 'I';
	}
	const lower = word.toLowerCase();
	return DOTTED.has(lower) || PLAIN.has(lower.replaceAll('.', ''));
}

/**
 * The word before the period that ends `text`: the letters before it, taken whole over inner
 * periods ("e.g", "U.S"); empty when no letter stands before the period.
 */
function wordBeforePeriod(text: string): string {
	return /(?:\p{L}+\.)*\p{L}+(?=\.$)/u.exec(text)?.[0] ?? '';
}

/** A run of opening quotation marks and brackets, straight or curly, that ends the text. */
const OPENERS = /["'“‘([]+$/u;

/**
 * Whether a typed small letter starts a sentence. `before` is up to 64 characters of the block
 * before the caret (inline nodes as U+FFFC); `offset` is the caret's offset in the block.
 */
export function startsSentence(before: string, offset: number): boolean {
	// Opening quotation marks and brackets may stand before the first letter ("‘It’s late.’"); the
	// rules below then want white space or the block's start before them, so an apostrophe or a
	// quotation mark closing on a word ("Fine.’x") opens nothing.
	const opened = before.replace(OPENERS, '');
	if (offset <= LOOK_BACK && /^\s*$/.test(opened)) {
		return true;
	}
	const end = /[.!?]["')\]’”]?\s+$/.exec(opened);
	if (!end) {
		return false;
	}
	const upToMark = opened.slice(0, end.index + 1);
	return !upToMark.endsWith('.') || !isAbbreviation(wordBeforePeriod(upToMark));
}

/** Characters whose typing ends a word and makes a lone "i" before it a capital. */
export const WORD_ENDS = /^[\s,.;:!?)]$/;

/**
 * The offset of the lone "i" (alone, or before an apostrophe and anything) that ends `before`
 * when `typed` ends its word, else -1. A period typed after a bare "i" may begin "i.e.", so that
 * "i" waits: it becomes a capital when the character after the period ends the word instead.
 */
export function loneIAt(before: string, typed: string): number {
	const word = /\S+$/.exec(before);
	if (!word || word[0].includes('\uFFFC')) {
		return -1;
	}
	const lone = /^i['’]/.test(word[0]) || ((word[0] === 'i' || word[0] === 'i.') && typed !== '.');
	return lone ? word.index : -1;
}
