import type { EditorState, Transaction } from '@tiptap/pm/state';
import type { TrackChangesStorage } from './track-changes';

export function acceptChanges(_state: EditorState, _changeId: string | null): Transaction | null {
	return null;
}
export function rejectChanges(_state: EditorState, _changeId: string | null): Transaction | null {
	return null;
}
export function trackSetNode(
	_state: EditorState,
	_storage: TrackChangesStorage,
	_typeName: string,
	_attrs: Record<string, unknown>
): Transaction | null {
	return null;
}
