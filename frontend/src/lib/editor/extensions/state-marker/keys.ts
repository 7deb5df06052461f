import { Extension } from '@tiptap/core';

/** Backspace just after a state marker and Delete just before one step over it. Ahead of the
 *  track-changes engine, so that in suggest mode too the key never reaches the marker. */
export const StateMarkerKeys = Extension.create({
	name: 'stateMarkerKeys',
	priority: 1000,

	addKeyboardShortcuts() {
		return {
			Backspace: ({ editor }) => {
				const { selection } = editor.state;
				const before = selection.$from.nodeBefore;
				if (!selection.empty || before?.type.name !== 'stateMarker') {
					return false;
				}
				return editor.commands.setTextSelection(selection.from - before.nodeSize);
			},
			Delete: ({ editor }) => {
				const { selection } = editor.state;
				const after = selection.$from.nodeAfter;
				if (!selection.empty || after?.type.name !== 'stateMarker') {
					return false;
				}
				return editor.commands.setTextSelection(selection.from + after.nodeSize);
			}
		};
	}
});
