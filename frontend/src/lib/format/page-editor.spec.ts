import { describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { pageDocFor, pageExtensions, pageSchema, resizedWidth } from './page-editor';

const p = (text: string) => ({
	type: 'paragraph',
	attrs: { textAlign: null },
	content: [{ type: 'text', text }]
});

describe('rich-text page documents', () => {
	const schema = pageSchema();

	it.each([
		['plain text of two pieces', 'One\n\nTwo', [p('One'), p('Two')]],
		['empty content', '', [{ type: 'paragraph', attrs: { textAlign: null } }]],
		[
			'a heading, which the page does not offer',
			JSON.stringify({
				type: 'doc',
				content: [
					{ type: 'heading', content: [{ type: 'text', text: 'H' }] },
					{ type: 'paragraph', content: [{ type: 'text', text: 'Body' }] }
				]
			}),
			[p('Body')]
		],
		[
			'text straight in the document, which no schema allows',
			JSON.stringify({ type: 'doc', content: [{ type: 'text', text: 'Loose' }] }),
			[p('Loose')]
		]
	])('%s', (_name, content, blocks) => {
		expect(pageDocFor(content, schema).content).toEqual(blocks);
	});

	it('keeps images, fonts and alignment of a stored page', () => {
		const stored = {
			type: 'doc',
			content: [
				{
					type: 'paragraph',
					attrs: { textAlign: 'center' },
					content: [
						{
							type: 'text',
							text: 'Big',
							marks: [
								{ type: 'textStyle', attrs: { fontFamily: 'EB Garamond', fontSize: '24pt' } },
								{ type: 'bold' }
							]
						}
					]
				},
				{ type: 'image', attrs: { imageId: 3, alt: 'map.png', width: '240px' } }
			]
		};
		expect(pageDocFor(JSON.stringify(stored), schema)).toEqual(stored);
	});

	it('reads stored-image addresses of pasted HTML as images and leaves other images out', () => {
		const editor = new Editor({ extensions: pageExtensions() });
		editor.commands.setContent(
			'<p>x</p><img src="http://tlw-image.localhost/v1/5" alt="sea" style="width: 120px">' +
				'<img src="https://example.com/v1/6" alt="far">'
		);
		const images = editor.getJSON().content?.filter((n) => n.type === 'image');
		expect(images).toEqual([{ type: 'image', attrs: { imageId: 5, alt: 'sea', width: '120px' } }]);
		expect(editor.getHTML()).toMatch(
			/<img src="tlw-image:\/\/localhost\/v1\/5" alt="sea" style="width: 120px;?">/
		);
		editor.destroy();
	});

	it('never makes an image narrower than 40 pixels', () => {
		expect([resizedWidth(300, -100), resizedWidth(300, -290), resizedWidth(100.4, 0)]).toEqual([
			200, 40, 100
		]);
	});
});
