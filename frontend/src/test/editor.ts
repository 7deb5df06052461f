// A real chapter editor for extension tests, and the input a user would give it: typed text goes
// through the editor's text-input handlers as the browser's input does, keys through its key
// handlers, with ProseMirror's own default effect when no handler takes them.
import { Editor, type AnyExtension } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { chapterExtensions, type ChapterKitOptions } from '$lib/editor/kit';

export function chapterEditor(
	content: string | Record<string, unknown>,
	options: ChapterKitOptions = {},
	extra: AnyExtension[] = []
): Editor {
	const element = document.createElement('div');
	document.body.append(element);
	return new Editor({
		element,
		extensions: [...chapterExtensions(options), ...extra],
		content,
		parseOptions: { preserveWhitespace: 'full' }
	});
}

/** The position just after the first occurrence of `needle` in the document's text. */
export function after(editor: Editor, needle: string, nth = 0): number {
	let found = -1;
	let seen = 0;
	editor.state.doc.descendants((node, pos) => {
		if (found >= 0 || !node.isText) {
			return found < 0;
		}
		let at = (node.text ?? '').indexOf(needle);
		while (at >= 0 && found < 0) {
			if (seen === nth) {
				found = pos + at + needle.length;
			}
			seen++;
			at = (node.text ?? '').indexOf(needle, at + 1);
		}
		return false;
	});
	if (found < 0) {
		throw new Error(`"${needle}" not in the document`);
	}
	return found;
}

export function caret(editor: Editor, pos: number, head = pos): void {
	editor.view.dispatch(
		editor.state.tr.setSelection(TextSelection.create(editor.state.doc, pos, head))
	);
}

/** Types each character as the browser's text input would. */
export function type(editor: Editor, text: string): void {
	const view = editor.view;
	for (const ch of [...text]) {
		const { from, to } = view.state.selection;
		const handled = view.someProp('handleTextInput', (f) =>
			f(view, from, to, ch, () => view.state.tr.insertText(ch, from, to))
		);
		if (!handled) {
			view.dispatch(view.state.tr.insertText(ch, from, to));
		}
	}
}

/** Presses a key; Backspace and Delete that no handler takes remove one character. */
export function press(editor: Editor, key: string, init: KeyboardEventInit = {}): boolean {
	const view = editor.view;
	const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
	const handled = view.someProp('handleKeyDown', (f) => f(view, event)) ?? false;
	if (handled) {
		return true;
	}
	const { from, to, empty } = view.state.selection;
	if (key === 'Backspace' && empty && from > 1) {
		view.dispatch(view.state.tr.delete(from - 1, from));
	} else if (key === 'Delete' && empty) {
		view.dispatch(view.state.tr.delete(from, from + 1));
	} else if ((key === 'Backspace' || key === 'Delete') && !empty) {
		view.dispatch(view.state.tr.delete(from, to));
	}
	return false;
}

/** Top-level blocks' text, one entry each, inline nodes as "◆" (state) or "¤" (note). */
export function blocks(editor: Editor): string[] {
	const out: string[] = [];
	editor.state.doc.forEach((block) => {
		let text = '';
		block.descendants((node) => {
			if (node.isText) {
				text += node.text;
			} else if (node.type.name === 'stateMarker') {
				text += '◆';
			} else if (node.type.name === 'noteMarker') {
				text += '¤';
			} else if (node.isBlock && text !== '' && node.isTextblock) {
				text += '|';
			}
			return true;
		});
		out.push(text);
	});
	return out;
}
