// The typing rules of the editor pane: which key presses commit a word (for the typed-word
// counts and sprints) and which key sound a press plays.
import type { EditorState } from '@tiptap/pm/state';

/** True when pressing `key` commits a word: a space or Enter with a caret that follows a
 *  character of text that is not white space. */
export function isWordCommit(state: EditorState, key: string): boolean {
	if (key !== ' ' && key !== 'Enter') {
		return false;
	}
	const sel = state.selection;
	if (!sel.empty) {
		return false;
	}
	const before = sel.$from.nodeBefore;
	if (!before || !before.isText || !before.text) {
		return false;
	}
	const last = Array.from(before.text).pop() ?? '';
	return last !== '' && !/\s/u.test(last);
}

export interface KeyLike {
	key: string;
	ctrlKey: boolean;
	metaKey: boolean;
	altKey: boolean;
}

/** True for the presses that play a typing sound: Enter, Backspace or one character, without
 *  Ctrl, Cmd or Alt. */
export function isSoundKey(e: KeyLike): boolean {
	if (e.ctrlKey || e.metaKey || e.altKey) {
		return false;
	}
	return e.key === 'Enter' || e.key === 'Backspace' || Array.from(e.key).length === 1;
}

/** The sound of a press: "return" when the caret dropped more than 4 px, else "space" for the
 *  space bar and "stroke" for any other key. */
export function keySoundFor(key: string, caretDrop: number): 'return' | 'space' | 'stroke' {
	if (caretDrop > 4) {
		return 'return';
	}
	return key === ' ' ? 'space' : 'stroke';
}
