import { Extension } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';

/** Enter in the empty last paragraph of a time jump. Ahead of the track-changes engine, so that
 *  it holds in suggest mode too. */
export const TimeBreakEnter = Extension.create({
	name: 'timeBreakEnter',
	priority: 1000,

	addKeyboardShortcuts() {
		return {
			Enter: ({ editor }) => {
				const { state } = editor;
				const { selection } = state;
				const { $from } = selection;
				if (!selection.empty || $from.depth < 2) {
					return false;
				}
				const jump = $from.node($from.depth - 1);
				const paragraph = $from.parent;
				if (
					jump.type.name !== 'timeBreak' ||
					paragraph.type.name !== 'paragraph' ||
					paragraph.content.size > 0 ||
					$from.index($from.depth - 1) !== jump.childCount - 1
				) {
					return false;
				}
				// Enter in the empty last paragraph of a time jump neither splits it nor adds one: the
				// paragraph gives way to a fresh empty one at the end of the jump's content.
				const paraStart = $from.before();
				const tr = state.tr.replaceWith(
					paraStart,
					paraStart + paragraph.nodeSize,
					// Its attributes stay, a tracked change among them.
					paragraph.type.create(paragraph.attrs)
				);
				tr.setSelection(TextSelection.create(tr.doc, paraStart + 1));
				editor.view.dispatch(tr.scrollIntoView());
				return true;
			}
		};
	}
});
