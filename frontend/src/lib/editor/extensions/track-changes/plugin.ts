// In suggest mode the plugin takes over typed text, pastes, Backspace, Delete and Enter, and runs
// the follow-up step after every transaction it did not make itself.
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { followUp } from './follow-up';
import {
	HANDLED,
	suggestDeleteKey,
	suggestDeleteSelection,
	suggestEnter,
	suggestLines,
	suggestText
} from './suggest';
import type { TrackChangesStorage } from './types';

export const trackChangesKey = new PluginKey('trackChanges');

/** A paste's text: the plain-text data, or else the text content of its HTML. */
export function pastedText(data: DataTransfer | null): string {
	const plain = data?.getData('text/plain') ?? '';
	if (plain !== '') {
		return plain;
	}
	const html = data?.getData('text/html') ?? '';
	if (html === '') {
		return '';
	}
	return new DOMParser().parseFromString(html, 'text/html').body.textContent ?? '';
}

/** Whether the engine takes over an edit: in suggest mode, outside composition, and where the
 *  blocks can carry the marks (code blocks take none, so edits there stay plain). */
function takesOver(view: EditorView, storage: TrackChangesStorage): boolean {
	if (storage.mode !== 'suggest' || view.composing) {
		return false;
	}
	const { $from, $to } = view.state.selection;
	const insertion = view.state.schema.marks.insertion;
	return $from.parent.type.allowsMarkType(insertion) && $to.parent.type.allowsMarkType(insertion);
}

export function trackChangesPlugin(storage: TrackChangesStorage): Plugin {
	return new Plugin({
		key: trackChangesKey,
		props: {
			handleTextInput(view, from, to, text) {
				if (!takesOver(view, storage)) {
					return false;
				}
				view.dispatch(suggestText(view.state, from, to, text, storage.author));
				return true;
			},
			handleKeyDown(view, event) {
				if (!takesOver(view, storage) || event.altKey || event.ctrlKey || event.metaKey) {
					return false;
				}
				const { state } = view;
				if (event.key === 'Enter' && !event.shiftKey) {
					view.dispatch(suggestEnter(state, storage.author));
					return true;
				}
				if (event.key !== 'Backspace' && event.key !== 'Delete') {
					return false;
				}
				if (!state.selection.empty) {
					view.dispatch(suggestDeleteSelection(state, storage.author));
					return true;
				}
				const tr = suggestDeleteKey(state, event.key === 'Delete', storage.author);
				if (!tr) {
					return false;
				}
				view.dispatch(tr);
				return true;
			},
			// A drag in suggest mode copies: the copy is recorded as inserted, and the source stays
			// for the author to delete as a tracked deletion, instead of vanishing untracked.
			dragCopies(event) {
				if (storage.mode === 'suggest') {
					return true;
				}
				return /Mac/.test(navigator.platform) ? event.altKey : event.ctrlKey;
			},
			handleDOMEvents: {
				// A cut is a deletion like any other: the text goes to the clipboard and stays in the
				// document marked deleted.
				cut(view, event) {
					if (!takesOver(view, storage) || view.state.selection.empty || !event.clipboardData) {
						return false;
					}
					const { dom, text } = view.serializeForClipboard(view.state.selection.content());
					event.preventDefault();
					event.clipboardData.clearData();
					event.clipboardData.setData('text/html', dom.innerHTML);
					event.clipboardData.setData('text/plain', text);
					view.dispatch(suggestDeleteSelection(view.state, storage.author));
					return true;
				}
			},
			handlePaste(view, event) {
				if (!takesOver(view, storage)) {
					return false;
				}
				const text = pastedText(event.clipboardData);
				if (text === '') {
					return false;
				}
				const { from, to } = view.state.selection;
				view.dispatch(
					/[\r\n]/.test(text)
						? suggestLines(view.state, text, storage.author)
						: suggestText(view.state, from, to, text, storage.author)
				);
				return true;
			}
		},
		appendTransaction(transactions, _oldState, newState) {
			if (
				storage.mode !== 'suggest' ||
				transactions.every((tr) => tr.getMeta(HANDLED) !== undefined)
			) {
				return null;
			}
			return followUp(transactions, newState, storage.author);
		}
	});
}
