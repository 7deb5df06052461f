// Reading the text and moving or replacing the selection, for the workspace and the panels.
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { clampPos } from './positions';

/** The text of [from, to], both kept inside the document. */
export function textBetween(editor: Editor, from: number, to: number): string {
	const size = editor.state.doc.content.size;
	const a = clampPos(from, size);
	const b = Math.max(a, Math.min(to, size));
	return editor.state.doc.textBetween(a, b, ' ');
}

/** Replaces the selection with `text` (an empty text deletes); false when it is empty. */
export function replaceSelection(editor: Editor, text: string): boolean {
	const { from, to, empty } = editor.state.selection;
	if (empty) {
		return false;
	}
	const tr = editor.state.tr;
	if (text === '') {
		tr.delete(from, to);
	} else {
		tr.insertText(text, from, to);
	}
	editor.view.dispatch(tr);
	return true;
}

/** Collapses the selection to its end. */
export function collapseSelection(editor: Editor): void {
	placeCaret(editor, editor.state.selection.to);
}

/** Focuses the editor and selects [from, to], both kept inside the document. */
export function selectRange(editor: Editor, from: number, to: number): void {
	const size = editor.state.doc.content.size;
	const a = clampPos(from, size);
	const b = Math.max(a, Math.min(to, size));
	editor.view.focus();
	editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, a, b)));
}

/** Puts a collapsed caret at `pos` (not focusing). */
export function placeCaret(editor: Editor, pos: number): void {
	editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, pos)));
}

/** The caret's position, or null while a range is selected. */
export function caretPos(editor: Editor): number | null {
	const { empty, from } = editor.state.selection;
	return empty ? from : null;
}

/** Replaces [from, to] with `text` as one plain text node, none of the old formatting kept. */
export function replaceWithPlain(editor: Editor, from: number, to: number, text: string): void {
	const size = editor.state.doc.content.size;
	if (from < 0 || to > size || to < from || text === '') {
		return;
	}
	const tr = editor.state.tr.replaceWith(from, to, editor.schema.text(text));
	tr.setStoredMarks([]);
	editor.view.dispatch(tr);
	editor.view.focus();
}
