import type { Node as PMNode } from '@tiptap/pm/model';

/**
 * Whether a typing transform may replace the text between two positions outright. While changes
 * are suggested only the author's just-typed text (carrying an insertion mark) may go: replacing
 * anything else would lose it untracked.
 */
export function replaceable(doc: PMNode, from: number, to: number, suggesting: boolean): boolean {
	if (!suggesting) {
		return true;
	}
	let ok = true;
	doc.nodesBetween(from, to, (node) => {
		if (node.isInline && !node.marks.some((m) => m.type.name === 'insertion')) {
			ok = false;
		}
		return ok;
	});
	return ok;
}
