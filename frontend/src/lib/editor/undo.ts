// Undo and redo of the chapter go through the Yjs undo manager, so they undo what the author did
// in this editor and never a load or a merge from the stored document.
import type { EditorState } from '@tiptap/pm/state';
import { redo, undo, yUndoPluginKey } from '@tiptap/y-tiptap';

export function canUndo(state: EditorState): boolean {
	return (yUndoPluginKey.getState(state)?.undoManager.undoStack.length ?? 0) > 0;
}

export function canRedo(state: EditorState): boolean {
	return (yUndoPluginKey.getState(state)?.undoManager.redoStack.length ?? 0) > 0;
}

export function undoIn(state: EditorState): boolean {
	return undo(state) ?? false;
}

export function redoIn(state: EditorState): boolean {
	return redo(state) ?? false;
}

/**
 * Forgets every step undo and redo could take. A history that crosses the end of a branch would
 * bring its tracked changes back with no branch to list, push or discard them.
 */
export function clearHistory(state: EditorState): void {
	yUndoPluginKey.getState(state)?.undoManager.clear();
}

/** The keys of undo and redo, for the editor's keyboard shortcuts. */
export function undoKeys(state: () => EditorState): Record<string, () => boolean> {
	return {
		'Mod-z': () => undoIn(state()),
		'Mod-y': () => redoIn(state()),
		'Mod-Shift-z': () => redoIn(state())
	};
}
