// The anchor of a chapter comment: an invisible inline atom; the comment's highlight covers the
// `highlightLen` positions after it.
import { Node, mergeAttributes } from '@tiptap/core';
import { commentHighlightPlugin } from './plugin';

/** A number parsed from an attribute, or null when the text is not one. */
export function numberOrNull(text: string | null): number | null {
	if (text === null || text.trim() === '') {
		return null;
	}
	const n = Number(text);
	return Number.isFinite(n) ? n : null;
}

export const NoteMarker = Node.create({
	name: 'noteMarker',
	group: 'inline',
	inline: true,
	atom: true,
	selectable: false,

	addAttributes() {
		return {
			commentId: {
				default: null,
				parseHTML: (el) => numberOrNull(el.getAttribute('data-comment-id')),
				renderHTML: (attrs) =>
					attrs.commentId === null ? {} : { 'data-comment-id': String(attrs.commentId) }
			},
			highlightLen: {
				default: 0,
				parseHTML: (el) => numberOrNull(el.getAttribute('data-highlight-len')) ?? 0,
				renderHTML: (attrs) => ({ 'data-highlight-len': String(attrs.highlightLen) })
			}
		};
	},

	parseHTML() {
		return [{ tag: 'span[data-note-marker]' }];
	},

	renderHTML({ HTMLAttributes }) {
		return [
			'span',
			mergeAttributes(HTMLAttributes, { 'data-note-marker': '', class: 'note-marker-anchor' })
		];
	},

	addNodeView() {
		return () => {
			const dom = document.createElement('span');
			dom.className = 'note-marker-anchor';
			dom.contentEditable = 'false';
			return { dom };
		};
	},

	addProseMirrorPlugins() {
		return [commentHighlightPlugin()];
	}
});
