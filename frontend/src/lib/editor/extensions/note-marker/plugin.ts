// Comment highlights: decorations after each note marker, replaced as a whole by
// `setCommentHighlights`, and the click on one raised as "comment-highlight-click".
import type { Editor } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import { emitFrom } from '$lib/events';

export const commentHighlightKey = new PluginKey<DecorationSet>('commentHighlights');

/** The highlight decorations of every note marker with a positive length. */
export function commentHighlightDecorations(
	doc: PMNode,
	activeCommentId: number | null
): DecorationSet {
	const decorations: Decoration[] = [];
	doc.descendants((node, pos) => {
		if (node.type.name !== 'noteMarker') {
			return true;
		}
		const len = Number(node.attrs.highlightLen) || 0;
		if (len <= 0) {
			return false;
		}
		const from = pos + node.nodeSize;
		const to = Math.min(from + len, doc.content.size);
		if (to > from) {
			const id = node.attrs.commentId;
			const active = activeCommentId !== null && id === activeCommentId;
			decorations.push(
				Decoration.inline(from, to, {
					class: active ? 'comment-highlight comment-highlight-active' : 'comment-highlight',
					'data-comment-id': id === null ? '' : String(id)
				})
			);
		}
		return false;
	});
	return DecorationSet.create(doc, decorations);
}

/** Replaces the editor's comment highlights, marking those of the active comment. */
export function setCommentHighlights(editor: Editor, activeCommentId: number | null): void {
	const set = commentHighlightDecorations(editor.state.doc, activeCommentId);
	editor.view.dispatch(editor.state.tr.setMeta(commentHighlightKey, set));
}

export function commentHighlightPlugin(): Plugin<DecorationSet> {
	return new Plugin<DecorationSet>({
		key: commentHighlightKey,
		state: {
			init: () => DecorationSet.empty,
			apply(tr, old) {
				const next = tr.getMeta(commentHighlightKey) as DecorationSet | undefined;
				if (next) {
					return next;
				}
				return tr.docChanged ? old.map(tr.mapping, tr.doc) : old;
			}
		},
		props: {
			decorations: (state) => commentHighlightKey.getState(state),
			handleClick(view, _pos, event) {
				const target = event.target instanceof Element ? event.target : null;
				const hit = target?.closest('.comment-highlight[data-comment-id]');
				const id = Number(hit?.getAttribute('data-comment-id') ?? '');
				if (!hit || hit.getAttribute('data-comment-id') === '' || !Number.isFinite(id)) {
					return false;
				}
				emitFrom(view.dom, 'comment-highlight-click', { commentId: id });
				return false;
			}
		}
	});
}
