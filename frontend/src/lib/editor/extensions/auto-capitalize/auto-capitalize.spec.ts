import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { blocks, caret, chapterEditor, type } from '../../../../test/editor';

let editor: Editor;
afterEach(() => editor?.destroy());

// Each row: the paragraph's HTML, what is typed at its end, and the text that results.
const rows: [string, string, string][] = [
	['', 'hello', 'Hello'],
	['', 'i am', 'I am'],
	['   ', 'x', '   X'],
	['One. ', 'two', 'One. Two'],
	['Stop!  ', 'go', 'Stop!  Go'],
	['Why? ', 'no', 'Why? No'],
	['He said “Go.” ', 'then', 'He said “Go.” Then'],
	['(Fine.) ', 'ok', '(Fine.) Ok'],
	['Mr.', 'x', 'Mr.x'],
	['e.g.', ' x', 'e.g. X'],
	['and ', 'i think', 'and I think'],
	['and ', "i'm ", 'and I’m '],
	['and ', 'i’d,', 'and I’d,'],
	['and ', 'i.', 'and I.'],
	['and ', 'i)', 'and I)'],
	['and ', 'ix ', 'and ix '],
	['and ', 'hi ', 'and hi '],
	['and <span data-state-marker data-state-id="1"></span>', 'i ', 'and ◆i '],
	['and', 'x', 'andx']
];

describe('autoCapitalize', () => {
	it.each(rows)('after %j typing %j gives %j', (html, typed, expected) => {
		editor = chapterEditor(`<p>${html}</p>`);
		caret(editor, editor.state.doc.firstChild!.nodeSize - 1);
		type(editor, typed);
		expect(blocks(editor)[0]).toBe(expected);
	});

	it('looks only 64 characters back for the start of a block', () => {
		const spaces = ' '.repeat(70);
		editor = chapterEditor(`<p>${spaces}</p>`);
		caret(editor, editor.state.doc.firstChild!.nodeSize - 1);
		type(editor, 'x');
		expect(blocks(editor)[0]).toBe(`${spaces}x`);
	});

	it('is off by its preference', () => {
		editor = chapterEditor('<p>One. </p>', { disableAutoCapitalize: true });
		caret(editor, editor.state.doc.firstChild!.nodeSize - 1);
		type(editor, 'two i ');
		expect(blocks(editor)[0]).toBe('One. two i ');
	});
});
