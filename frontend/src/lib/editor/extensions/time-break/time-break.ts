// A jump in story time: a block wrapper around the writing that happens after the jump. Each
// top-level one starts a time section in the story bible.
import { Node, mergeAttributes } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import { TextSelection } from '@tiptap/pm/state';
import { DEFAULT_TIME_JUMP_LABEL, normaliseLabel } from './label';
import { timeBreakNodeView } from './node-view';
import { timeJumpWrap } from './wrap';

declare module '@tiptap/core' {
	interface Commands<ReturnType> {
		timeBreak: {
			/**
			 * Wraps the blocks a selection touches in a new time jump, or with no selection inserts
			 * one holding one empty paragraph; refused inside a time jump.
			 * @example editor.commands.insertTimeBreak('Ten years later')
			 */
			insertTimeBreak: (label?: string) => ReturnType;
			/**
			 * Replaces a time jump by its own content: the one starting at `pos`, or without it the
			 * innermost one around the selection.
			 * @example editor.commands.unwrapTimeBreak()
			 */
			unwrapTimeBreak: (pos?: number) => ReturnType;
		};
	}
}

export const TimeBreak = Node.create({
	name: 'timeBreak',
	group: 'block',
	content: 'block+',
	defining: true,

	addAttributes() {
		return {
			label: {
				default: DEFAULT_TIME_JUMP_LABEL,
				parseHTML: (el) => el.getAttribute('data-label') ?? DEFAULT_TIME_JUMP_LABEL,
				renderHTML: (attrs) => ({ 'data-label': String(attrs.label) })
			}
		};
	},

	parseHTML() {
		return [{ tag: 'div[data-time-break]' }];
	},

	renderHTML({ HTMLAttributes }) {
		return [
			'div',
			mergeAttributes(HTMLAttributes, { 'data-time-break': '', class: 'time-break-wrapper' }),
			0
		];
	},

	addNodeView() {
		return timeBreakNodeView;
	},

	addCommands() {
		return {
			insertTimeBreak:
				(label) =>
				({ state, tr, dispatch }) => {
					const { $from } = state.selection;
					for (let depth = $from.depth; depth > 0; depth--) {
						if ($from.node(depth).type === this.type) {
							return false;
						}
					}
					const attrs = { label: normaliseLabel(label) };
					if (!state.selection.empty) {
						// Selected writing goes inside the jump whole: every block the selection
						// touches, never a paragraph cut at the selection's ends.
						const wrap = timeJumpWrap(state.selection.$from, state.selection.$to, this.type, attrs);
						if (!wrap) {
							return false;
						}
						if (dispatch) {
							tr.wrap(wrap.range, wrap.wrapping);
						}
						return true;
					}
					const paragraph = state.schema.nodes.paragraph.create();
					const node = this.type.create(attrs, paragraph);
					if (dispatch) {
						tr.replaceSelectionWith(node);
						// The caret goes into the new empty paragraph.
						const start = tr.mapping.map(state.selection.to, -1) - 1;
						let inside: number | null = null;
						tr.doc.descendants((n, at) => {
							if (inside === null && n.type === this.type && at >= start) {
								inside = at + 2;
							}
							return inside === null;
						});
						if (inside !== null) {
							tr.setSelection(TextSelection.near(tr.doc.resolve(inside)));
						}
					}
					return true;
				},
			unwrapTimeBreak:
				(pos) =>
				({ state, tr, dispatch }) => {
					let from: number | null = null;
					let node: PMNode | null = null;
					if (pos !== undefined) {
						const candidate = state.doc.nodeAt(pos);
						if (candidate?.type === this.type) {
							from = pos;
							node = candidate;
						}
					} else {
						const { $from } = state.selection;
						for (let depth = $from.depth; depth > 0; depth--) {
							if ($from.node(depth).type === this.type) {
								from = $from.before(depth);
								node = $from.node(depth);
								break;
							}
						}
					}
					if (from === null || node === null) {
						return false;
					}
					if (dispatch) {
						tr.replaceWith(from, from + node.nodeSize, node.content);
					}
					return true;
				}
		};
	}
});
