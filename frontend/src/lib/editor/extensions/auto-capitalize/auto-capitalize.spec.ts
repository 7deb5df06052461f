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
	// After a title, an abbreviation or an initial the period ends no sentence.
	['We met Mr. ', 'and', 'We met Mr. and'],
	['Ask MRS. ', 'x', 'Ask MRS. x'],
	['Call Dr. ', 'who', 'Call Dr. who'],
	['Ms. ', 'x', 'Ms. x'],
	['Prof. ', 'x', 'Prof. x'],
	['St. ', 'x', 'St. x'],
	['John Smith Sr. ', 'and', 'John Smith Sr. and'],
	['Jr. ', 'x', 'Jr. x'],
	['them vs. ', 'us', 'them vs. us'],
	['pens, ink, etc. ', 'and', 'pens, ink, etc. and'],
	['see cf. ', 'x', 'see cf. x'],
	['at 7 a.m. ', 'and', 'at 7 a.m. and'],
	['at 9 P.M. ', 'and', 'at 9 P.M. and'],
	['left, i.e. ', 'early', 'left, i.e. early'],
	['e.g.', ' x', 'e.g. x'],
	['J. ', 'r', 'J. r'],
	['(Mr.) ', 'x', '(Mr.) x'],
	// Everything else still ends a sentence: ordinary words, the pronoun, dotted words not listed.
	['He said no. ', 'then', 'He said no. Then'],
	['into the sun. ', 'it', 'into the sun. It'],
	['So did I. ', 'then', 'So did I. Then'],
	['the U.S. ', 'then', 'the U.S. Then'],
	['Mrs? ', 'x', 'Mrs? X'],
	['Missed. ', 'x', 'Missed. X'],
	['and ', 'i think', 'and I think'],
	['and ', "i'm ", 'and I’m '],
	['and ', 'i’d,', 'and I’d,'],
	['and ', 'i. ', 'and I. '],
	['and ', 'i.,', 'and I.,'],
	['and ', 'i.e. ', 'and i.e. '],
	['and ', "i'm.", 'and I’m.'],
	['and ', 'i)', 'and I)'],
	['and ', 'ix ', 'and ix '],
	['and ', 'hi ', 'and hi '],
	['and <span data-state-marker data-state-id="1"></span>', 'i ', 'and ◆i '],
	['and', 'x', 'andx'],
	// Opening quotation marks and brackets before a sentence's first letter keep its capital.
	['', '"hello', '“Hello'],
	['', "'it's", '‘It’s'],
	['', '(see', '(See'],
	['  ', '[x', '  [X'],
	['One. ', '"two', 'One. “Two'],
	['One. ', "'it's late", 'One. ‘It’s late'],
	['Why? ', '“no', 'Why? “No'],
	['Stop!  ', '‘go', 'Stop!  ‘Go'],
	['One. ', '(two', 'One. (Two'],
	['One. ', '("two', 'One. (“Two'],
	['He said “Go.” ', '“then', 'He said “Go.” “Then'],
	['One. "', 'two', 'One. "Two'],
	["One. '", 'two', "One. 'Two"],
	// ...and stop nothing kept small: titles, abbreviations, initials, mid-sentence quotations.
	['We met Mr. ', '"and', 'We met Mr. “and'],
	['left, i.e. ', '(early', 'left, i.e. (early'],
	['J. ', "'r", 'J. ‘r'],
	['and ', '"x', 'and “x'],
	['(Mr.) ', '"x', '(Mr.) “x'],
	// An apostrophe or a quotation mark after a word, with no space, opens nothing.
	['Fine.', "'x", 'Fine.’x'],
	['Fine.', '"x', 'Fine.”x'],
	['Fine. it', "'s", 'Fine. it’s'],
	['', `"hello," she said. 'it's late.' don't go.`, '“Hello,” she said. ‘It’s late.’ Don’t go.']
];

describe('autoCapitalize', () => {
	it.each(rows)('after %j typing %j gives %j', (html, typed, expected) => {
		editor = chapterEditor(`<p>${html}</p>`);
		caret(editor, editor.state.doc.firstChild!.nodeSize - 1);
		type(editor, typed);
		expect(blocks(editor)[0]).toBe(expected);
	});

	it('capitalises nothing the author did not mean in a sentence typed key by key', () => {
		editor = chapterEditor('<p></p>');
		caret(editor, 1);
		type(
			editor,
			'We met Mr. and Mrs. Smith at 7 a.m. and left, i.e. early. then Dr. Jones came vs. them.'
		);
		expect(blocks(editor)[0]).toBe(
			'We met Mr. and Mrs. Smith at 7 a.m. and left, i.e. early. Then Dr. Jones came vs. them.'
		);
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
