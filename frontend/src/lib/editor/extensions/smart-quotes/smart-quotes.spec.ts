import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { blocks, caret, chapterEditor, type } from '../../../../test/editor';

let editor: Editor;
afterEach(() => editor?.destroy());

// Each row: the paragraph's HTML, what is typed at its end, and the text that results.
const rows: [string, string, string][] = [
	['', '"Hi," she said', '“Hi,” she said'],
	['', "'tis", '‘tis'],
	['', "don't", 'don’t'],
	['(', '"', '(“'],
	['[', "'", '[‘'],
	['{', '"', '{“'],
	['say ', '"', 'say “'],
	['“', "'", '“‘'],
	['”', '"', '”“'],
	['word', '"', 'word”'],
	['a<span data-state-marker data-state-id="1"></span>', '"', 'a◆”'],
	['wait', '--', 'wait—'],
	['-', '-', '—'],
	['a-b', '-', 'a-b-']
];

describe('smartQuotes', () => {
	it.each(rows)('after %j typing %j gives %j', (html, typed, expected) => {
		editor = chapterEditor(`<p>${html}</p>`, { disableAutoCapitalize: true });
		caret(editor, editor.state.doc.firstChild!.nodeSize - 1);
		type(editor, typed);
		expect(blocks(editor)[0]).toBe(expected);
	});

	it('a hyphen at the start of a block does not join the one before', () => {
		editor = chapterEditor('<p>end-</p><p></p>', { disableAutoCapitalize: true });
		caret(editor, editor.state.doc.content.size - 1);
		type(editor, '-');
		expect(blocks(editor).slice(0, 2)).toEqual(['end-', '-']);
	});

	it('is off by its preference', () => {
		editor = chapterEditor('<p></p>', { disableSmartQuotes: true, disableAutoCapitalize: true });
		caret(editor, 1);
		type(editor, '"a" -- it\'s');
		expect(blocks(editor)[0]).toBe('"a" -- it\'s');
	});

	it('marks its transaction as user input', () => {
		editor = chapterEditor('<p></p>');
		caret(editor, 1);
		const metas: unknown[] = [];
		editor.on('transaction', ({ transaction }) => metas.push(transaction.getMeta('uiEvent')));
		type(editor, '"');
		expect(metas).toEqual(['input']);
	});
});
