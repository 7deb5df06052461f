import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Editor } from '@tiptap/core';
import { after, blocks, caret, chapterEditor, press } from '../../../../test/editor';
import { STATE_MARKER_EXPLICIT_DELETE } from './plugin';

let editor: Editor;
afterEach(() => editor?.destroy());

const sm = (id: number | null) =>
	id === null
		? '<span data-state-marker></span>'
		: `<span data-state-marker data-state-id="${id}"></span>`;

describe('stateMarker', () => {
	it('reads and writes its HTML form', () => {
		editor = chapterEditor(
			`<p>a${sm(4)}b<span data-state-marker data-state-id="x" data-state-type="trait"></span></p>`
		);
		const markers = [1, 3].map((i) => editor.state.doc.firstChild?.child(i).attrs);
		expect(markers).toEqual([
			{ stateId: 4, stateType: 'fact' },
			{ stateId: null, stateType: 'trait' }
		]);
		expect(editor.getHTML()).toContain(
			'<span data-state-id="4" data-state-type="fact" data-state-marker="" class="state-marker-anchor"></span>'
		);
		const icon = editor.view.dom.querySelector('.state-marker-anchor .state-marker-icon');
		expect([icon?.textContent, icon?.getAttribute('title')]).toEqual(['◆', 'State Marker']);
	});

	it.each([
		// key, caret after, expected caret (relative to the marker at 2)
		['Backspace', 'a', 3, 2],
		['Delete', 'a', 2, 3]
	])('%s beside a marker steps over it and keeps it', (key, _n, from, to) => {
		editor = chapterEditor(`<p>a${sm(4)}b</p>`);
		caret(editor, from);
		press(editor, key);
		expect(blocks(editor)).toEqual(['a◆b']);
		expect(editor.state.selection.from).toBe(to);
	});

	it('Backspace after a marker never deletes it, however often', () => {
		editor = chapterEditor(`<p>ab${sm(4)}c</p>`);
		caret(editor, after(editor, 'c'));
		for (let i = 0; i < 5; i++) {
			press(editor, 'Backspace');
		}
		expect(blocks(editor)).toEqual(['◆']);
	});

	it.each([
		{
			name: 'a deleted paragraph leaves its marker in the neighbouring text block',
			html: `<p>one</p><p>tw${sm(4)}o</p><p>three</p>`,
			change: (e: Editor) => e.commands.deleteRange({ from: 4, to: 10 }),
			expected: ['one◆', 'three']
		},
		{
			name: 'a deleted range puts the marker back where it stood',
			html: `<p>before ${sm(4)}after</p>`,
			change: (e: Editor) => e.commands.deleteRange({ from: 3, to: 12 }),
			expected: ['be◆er']
		},
		{
			name: 'two lost markers keep their order',
			html: `<p>a${sm(1)}b${sm(2)}c</p>`,
			change: (e: Editor) => e.commands.deleteRange({ from: 1, to: 5 }),
			expected: ['◆◆c']
		},
		{
			name: 'a paragraph deleted as a whole leaves its marker at the end of the one before',
			html: `<p>one</p><p>tw${sm(4)}o</p><p>three</p>`,
			change: (e: Editor) => e.commands.deleteRange({ from: 5, to: 11 }),
			expected: ['one◆', 'three']
		},
		{
			name: 'a marker without id is not guarded',
			html: `<p>a${sm(null)}b</p>`,
			change: (e: Editor) => e.commands.deleteRange({ from: 1, to: 4 }),
			expected: ['']
		},
		{
			name: 'the explicit removal is left alone',
			html: `<p>a${sm(3)}b</p>`,
			change: (e: Editor) =>
				e.view.dispatch(e.state.tr.delete(2, 3).setMeta(STATE_MARKER_EXPLICIT_DELETE, true)),
			expected: ['ab']
		},
		{
			name: 'a whole document replaced keeps the marker in the new text',
			html: `<p>x${sm(5)}</p>`,
			change: (e: Editor) => e.commands.setContent('<ul><li><p>new</p></li></ul>'),
			expected: ['new◆']
		}
	])('guard: $name', ({ html, change, expected }) => {
		editor = chapterEditor(html);
		change(editor);
		expect(
			blocks(editor).filter((b, i, all) => b !== '' || all.length === 1 || i < all.length - 1)
		).toEqual(expected);
	});

	it('raises "state-marker-click" for a click beside a marker with an id', () => {
		editor = chapterEditor(
			`<p>a<span data-state-marker data-state-id="8" data-state-type="trait"></span>b${sm(null)}</p>`
		);
		const seen = vi.fn();
		editor.view.dom.addEventListener('state-marker-click', (e) => seen((e as CustomEvent).detail));
		const click = (pos: number) =>
			editor.view.someProp('handleClick', (f) => f(editor.view, pos, new MouseEvent('click')));
		click(2);
		click(4);
		expect(seen.mock.calls).toEqual([[{ stateId: 8, stateType: 'trait' }]]);
	});
});
