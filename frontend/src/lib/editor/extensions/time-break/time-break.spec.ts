import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { after, caret, chapterEditor, press } from '../../../../test/editor';

let editor: Editor;
afterEach(() => editor?.destroy());

const jump = (label: string | null, inner: string) =>
	label === null
		? `<div data-time-break>${inner}</div>`
		: `<div data-time-break data-label="${label}">${inner}</div>`;

// The document's outline: blocks by type, time jumps with their label and content.
function outline(e: Editor): unknown[] {
	const walk = (json: {
		type: string;
		attrs?: { label?: string };
		content?: unknown[];
		text?: string;
	}): unknown => {
		if (json.type === 'timeBreak') {
			return {
				jump: json.attrs?.label,
				content: (json.content ?? []).map((c) => walk(c as never))
			};
		}
		if (json.type === 'paragraph') {
			return (json.content ?? []).map((c) => (c as { text?: string }).text ?? '').join('');
		}
		return json.type;
	};
	return (e.getJSON().content ?? []).map((c) => walk(c as never));
}

describe('timeBreak', () => {
	it.each([
		[jump('Ten years on', '<p>x</p>'), 'Ten years on'],
		[jump(null, '<p>x</p>'), 'Time jump']
	])('parses %s', (html, label) => {
		editor = chapterEditor(html);
		expect(outline(editor)[0]).toEqual({ jump: label, content: ['x'] });
		expect(editor.getHTML()).toContain(
			`<div data-label="${label}" data-time-break="" class="time-break-wrapper"><p>x</p></div>`
		);
	});

	it.each([
		['Later', 'Later'],
		['', 'Time jump'],
		[undefined, 'Time jump']
	])('insertTimeBreak(%j) holds one empty paragraph with the caret in it', (label, expected) => {
		editor = chapterEditor('<p>one</p><p>two</p>');
		caret(editor, after(editor, 'one'));
		expect(editor.commands.insertTimeBreak(label)).toBe(true);
		expect(outline(editor).slice(0, 3)).toEqual(['one', { jump: expected, content: [''] }, 'two']);
		expect(editor.state.selection.$from.node(1).type.name).toBe('timeBreak');
	});

	// A selection goes inside the new jump as whole blocks: [document, first needle, second needle
	// (the selection runs from the start of the first to the end of the second), outline after].
	it.each([
		[
			'part of one paragraph takes the paragraph whole',
			'<p>Anne walked to the Cobb with Louisa.</p><p>Next.</p>',
			'Anne',
			'Cobb',
			[{ jump: 'X', content: ['Anne walked to the Cobb with Louisa.'] }, 'Next.']
		],
		[
			'a selection over two paragraphs takes both, and no more',
			'<p>one</p><p>two three</p><p>four five</p><p>six</p>',
			'three',
			'four',
			['one', { jump: 'X', content: ['two three', 'four five'] }, 'six']
		],
		[
			'a list item takes its whole list',
			'<p>a</p><ul><li><p>item one</p></li><li><p>item two</p></li></ul>',
			'one',
			'one',
			['a', { jump: 'X', content: ['bulletList'] }]
		]
	])('wraps a selection: %s', (_name, html, first, last, expected) => {
		editor = chapterEditor(html);
		caret(editor, after(editor, first) - first.length, after(editor, last));
		expect(editor.commands.insertTimeBreak('X')).toBe(true);
		expect(outline(editor).slice(0, expected.length)).toEqual(expected);
		// The selected writing stays selected.
		const { from, to } = editor.state.selection;
		expect(editor.state.doc.textBetween(from, to)).toContain(first);
	});

	it('a quoted paragraph wrapped stays inside its quotation', () => {
		editor = chapterEditor('<blockquote><p>quoted</p><p>more</p></blockquote>');
		caret(editor, after(editor, 'quo'), after(editor, 'quoted'));
		editor.commands.insertTimeBreak('X');
		const quote = editor.state.doc.child(0);
		expect(quote.type.name).toBe('blockquote');
		expect(quote.child(0).type.name).toBe('timeBreak');
		expect(quote.child(0).textContent).toBe('quoted');
		expect(quote.child(1).textContent).toBe('more');
	});

	it.each([
		['from before a time jump into it', 'one', 'inside'],
		['over a whole time jump', 'one', 'after'],
		['from inside a time jump out of it', 'inside', 'after']
	])('refuses a selection %s', (_name, first, last) => {
		editor = chapterEditor(`<p>one</p>${jump('A', '<p>inside</p>')}<p>after</p>`);
		caret(editor, after(editor, first) - 1, after(editor, last) - 1);
		const before = editor.getJSON();
		expect(editor.commands.insertTimeBreak('B')).toBe(false);
		expect(editor.getJSON()).toEqual(before);
	});

	it('refuses a time jump inside a time jump', () => {
		editor = chapterEditor(jump('A', '<p>inside</p>'));
		caret(editor, after(editor, 'ins'));
		const before = editor.getJSON();
		expect(editor.commands.insertTimeBreak('B')).toBe(false);
		expect(editor.getJSON()).toEqual(before);
	});

	it.each([
		['around the selection', (e: Editor) => e.commands.unwrapTimeBreak(), true],
		['at its position', (e: Editor) => e.commands.unwrapTimeBreak(3), true],
		['at a position that is not a time jump', (e: Editor) => e.commands.unwrapTimeBreak(0), false]
	])('unwrap %s keeps the writing', (_name, unwrap, done) => {
		editor = chapterEditor(`<p>a</p>${jump('A', '<p>b</p><p>c</p>')}<p>d</p>`);
		caret(editor, after(editor, 'b'));
		expect(unwrap(editor)).toBe(done);
		expect(outline(editor)).toEqual(
			done ? ['a', 'b', 'c', 'd'] : ['a', { jump: 'A', content: ['b', 'c'] }, 'd']
		);
	});

	it('unwrap without a time jump around the selection does nothing', () => {
		editor = chapterEditor(`<p>a</p>${jump('A', '<p>b</p>')}`);
		caret(editor, 1);
		expect(editor.commands.unwrapTimeBreak()).toBe(false);
	});

	it('Enter in the empty last paragraph of a time jump adds no paragraph', () => {
		editor = chapterEditor(`${jump('A', '<p>b</p><p></p>')}<p>after</p>`);
		const empty = after(editor, 'b') + 2;
		caret(editor, empty);
		expect(press(editor, 'Enter')).toBe(true);
		expect(outline(editor)).toEqual([{ jump: 'A', content: ['b', ''] }, 'after']);
		expect(editor.state.selection.from).toBe(empty);
	});

	it('Enter elsewhere in a time jump splits as usual', () => {
		editor = chapterEditor(`${jump('A', '<p>b</p>')}<p>after</p>`);
		caret(editor, after(editor, 'b'));
		press(editor, 'Enter');
		expect(outline(editor)).toEqual([{ jump: 'A', content: ['b', ''] }, 'after']);
	});

	it.each([
		['  Years later  ', 'Years later'],
		['', 'Time jump'],
		['   ', 'Time jump'],
		['A', 'A']
	])('a label edited to %j becomes %j', (typed, expected) => {
		editor = chapterEditor(jump('A', '<p>b</p>'));
		const label = editor.view.dom.querySelector<HTMLElement>('.time-break-label');
		expect(label?.textContent).toBe('A');
		expect(label?.spellcheck).toBe(false);
		label!.textContent = typed;
		label!.dispatchEvent(new FocusEvent('blur'));
		expect(outline(editor)[0]).toEqual({ jump: expected, content: ['b'] });
		expect(label?.textContent).toBe(expected);
	});

	it('the remove button unwraps its time jump', () => {
		editor = chapterEditor(`<p>a</p>${jump('A', '<p>b</p>')}`);
		const button = editor.view.dom.querySelector<HTMLButtonElement>('button.time-break-unwrap');
		expect(button?.title).toBe('Remove time jump (keeps the writing)');
		button?.click();
		expect(outline(editor).slice(0, 2)).toEqual(['a', 'b']);
	});
});
