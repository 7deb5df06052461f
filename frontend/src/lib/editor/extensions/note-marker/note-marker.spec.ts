import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Editor } from '@tiptap/core';
import { chapterEditor } from '../../../../test/editor';
import { commentHighlightDecorations, commentHighlightKey, setCommentHighlights } from './plugin';

let editor: Editor;
// The attributes an inline decoration puts on its range.
const classOf = (d: object) => (d as { type: { attrs: { class: string } } }).type.attrs.class;
afterEach(() => editor?.destroy());

const marker = (attrs: string) => `<p>ab<span data-note-marker ${attrs}></span>cdefgh</p>`;

describe('noteMarker', () => {
	it.each([
		['data-comment-id="7" data-highlight-len="3"', { commentId: 7, highlightLen: 3 }],
		['data-comment-id="x7" data-highlight-len="long"', { commentId: null, highlightLen: 0 }],
		['', { commentId: null, highlightLen: 0 }]
	])('parses %s', (attrs, expected) => {
		editor = chapterEditor(marker(attrs));
		const node = editor.state.doc.firstChild?.child(1);
		expect(node?.type.name).toBe('noteMarker');
		expect(node?.attrs).toEqual(expected);
	});

	it('writes the HTML form it parses', () => {
		editor = chapterEditor(marker('data-comment-id="12" data-highlight-len="4"'));
		const html = editor.getHTML();
		expect(html).toContain(
			'<span data-comment-id="12" data-highlight-len="4" data-note-marker="" class="note-marker-anchor"></span>'
		);
		const again = chapterEditor(html);
		expect(again.getJSON()).toEqual(editor.getJSON());
		again.destroy();
	});

	it('highlights the positions after each marker, the active comment more strongly', () => {
		editor = chapterEditor(
			'<p>a<span data-note-marker data-comment-id="1" data-highlight-len="3"></span>bcdef' +
				'<span data-note-marker data-comment-id="2" data-highlight-len="50"></span>gh' +
				'<span data-note-marker data-comment-id="3" data-highlight-len="0"></span>ij</p>'
		);
		const found = commentHighlightDecorations(editor.state.doc, 2)
			.find()
			.sort((a, b) => a.from - b.from)
			.map((d) => [d.from, d.to, classOf(d)]);
		// Marker 1 sits at 2, so 3..6; marker 2 sits at 8 and is capped at the document's end.
		expect(found).toEqual([
			[3, 6, 'comment-highlight'],
			[9, editor.state.doc.content.size, 'comment-highlight comment-highlight-active']
		]);
	});

	it('raises "comment-highlight-click" with the comment id', () => {
		editor = chapterEditor(marker('data-comment-id="9" data-highlight-len="3"'));
		setCommentHighlights(editor, null);
		expect(commentHighlightKey.getState(editor.state)?.find()).toHaveLength(1);
		const seen = vi.fn();
		editor.view.dom.parentElement?.addEventListener('comment-highlight-click', (e) =>
			seen((e as CustomEvent).detail)
		);
		const span = editor.view.dom.querySelector('.comment-highlight');
		expect(span).not.toBeNull();
		editor.view.someProp('handleClick', (f) => {
			const event = new MouseEvent('click');
			Object.defineProperty(event, 'target', { value: span });
			return f(editor.view, 4, event);
		});
		expect(seen).toHaveBeenCalledWith({ commentId: 9 });
	});
});
