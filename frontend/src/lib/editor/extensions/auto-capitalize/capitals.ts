/** How much of the block before the caret the rules look at. */
export const LOOK_BACK = 64;

/**
 * Whether a typed small letter starts a sentence. `before` is up to 64 characters of the block
 * before the caret (inline nodes as U+FFFC); `offset` is the caret's offset in the block.
 */
export function startsSentence(before: string, offset: number): boolean {
	if (offset <= LOOK_BACK && /^\s*$/.test(before)) {
		return true;
	}
	return /[.!?]["')\]’”]?\s+$/.test(before);
}

/** Characters whose typing ends a word and makes a lone "i" before it a capital. */
export const WORD_ENDS = /^[\s,.;:!?)]$/;

/** The offset of a lone "i" (alone or before an apostrophe) that ends `before`, else -1. */
export function loneIAt(before: string): number {
	const word = /\S+$/.exec(before);
	if (!word || word[0].includes('\uFFFC') || !/^i(['’].*)?$/s.test(word[0])) {
		return -1;
	}
	return word.index;
}
