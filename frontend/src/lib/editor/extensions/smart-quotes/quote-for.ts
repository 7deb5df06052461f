const OPENERS = new Set(['(', '{', '[', '"', "'", '“', '”', '‘', '’']);

/**
 * The curly quote that replaces a typed straight one. `before` is the character before the caret
 * in its block: null at the block's start, U+FFFC for an inline node (which closes a quote).
 */
export function quoteFor(typed: '"' | "'", before: string | null): string {
	const opening = before === null || /\s/.test(before) || OPENERS.has(before);
	if (typed === '"') {
		return opening ? '“' : '”';
	}
	return opening ? '‘' : '’';
}
