import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { chapterEditor } from '../../../../test/editor';
import { parseDataTracked } from './data-tracked';
import { usableColour } from './marks';

let editor: Editor;
afterEach(() => editor?.destroy());

describe('tracked-change HTML forms', () => {
	it('writes and reads back the three marks', () => {
		editor = chapterEditor(
			'<p><ins data-change-id="c1" data-author-id="a" data-author-name="Ann" style="--author-color: #123456;">in</ins>' +
				'<del data-change-id="c2" data-author-id="b">out</del>' +
				'<span data-format-change="true" data-change-id="c3" data-author-id="a" data-format-added="bold" data-format-removed="italic">fmt</span></p>'
		);
		const marks = editor.getJSON().content?.[0].content?.map((n) => n.marks);
		expect(marks).toEqual([
			[
				{
					type: 'insertion',
					attrs: {
						changeId: 'c1',
						authorId: 'a',
						authorName: 'Ann',
						authorColor: '#123456',
						timestamp: null
					}
				}
			],
			// Not struck through as well.
			[
				{
					type: 'deletion',
					attrs: {
						changeId: 'c2',
						authorId: 'b',
						authorName: null,
						authorColor: null,
						timestamp: null
					}
				}
			],
			[
				{
					type: 'formatChange',
					attrs: {
						changeId: 'c3',
						authorId: 'a',
						authorName: null,
						authorColor: null,
						timestamp: null,
						formatAdded: 'bold',
						formatRemoved: 'italic'
					}
				}
			]
		]);
		const html = editor.getHTML();
		expect(html).toContain(
			'<ins data-change-id="c1" data-author-id="a" data-author-name="Ann" style="--author-color: #123456;">in</ins>'
		);
		expect(html).toContain('<del data-change-id="c2" data-author-id="b">out</del>');
		expect(html).toContain('title="Added: bold, Removed: italic"');
		const again = chapterEditor(html);
		expect(again.getJSON()).toEqual(editor.getJSON());
		again.destroy();
	});

	it.each([
		['#aabbcc', '#aabbcc'],
		['  red ', 'red'],
		['red; background: url(x)', 'red background: urlx'],
		['}{<>', ''],
		[null, '']
	])('makes the colour %j usable as %j', (colour, expected) => {
		expect(usableColour(colour)).toBe(expected);
	});

	it.each([
		[
			'{"changeId":"c","originalType":"paragraphInserted"}',
			{ changeId: 'c', originalType: 'paragraphInserted' }
		],
		['not json', null],
		['[1,2]', null],
		['"text"', null],
		[null, null]
	])('reads data-tracked %j', (text, expected) => {
		expect(parseDataTracked(text)).toEqual(expected);
	});

	it('writes data-tracked as JSON and reads it back on the seven block types', () => {
		const tracked = JSON.stringify({ changeId: 'c', originalType: 'boundaryDeleted' });
		editor = chapterEditor(
			`<p data-tracked='${tracked}'>a</p><blockquote data-tracked='nope'><p>b</p></blockquote>`
		);
		expect(editor.state.doc.child(0).attrs.dataTracked).toEqual(JSON.parse(tracked));
		expect(editor.state.doc.child(1).attrs.dataTracked).toBeNull();
		expect(editor.getHTML()).toContain(`data-tracked="${tracked.replaceAll('"', '&quot;')}"`);
		const types = Object.values(editor.schema.nodes)
			.filter((t) => 'dataTracked' in (t.spec.attrs ?? {}))
			.map((t) => t.name)
			.sort();
		expect(types).toEqual([
			'blockquote',
			'bulletList',
			'codeBlock',
			'heading',
			'listItem',
			'orderedList',
			'paragraph'
		]);
	});
});
