import { describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import {
	absolutePositionToRelativePosition,
	initProseMirrorDoc,
	prosemirrorJSONToYDoc
} from '@tiptap/y-tiptap';
import {
	createChapterDoc,
	destroyChapterDoc,
	encodeChapterDoc,
	extractExcerptText,
	remapChapterMarkers
} from './chapter-doc';
import { chapterSchema } from './kit';
import { fragmentTree, readFixture } from '../../test/ydoc-fixtures';

const schema = chapterSchema();
const GARBAGE = [7, 7, 7, 7, 7, 7, 7, 7, 7, 7];

function treeOf(bytes: Uint8Array | number[]): unknown[] {
	const { doc, fragment } = createChapterDoc(bytes);
	const tree = fragmentTree(fragment);
	destroyChapterDoc(doc);
	return tree;
}

// The markers' ids, in document order.
function markerIds(bytes: Uint8Array): unknown[] {
	return JSON.stringify(treeOf(bytes))
		.match(/"element":"(noteMarker|stateMarker)","attrs":\{[^}]*\}/g)!
		.map((m) => JSON.parse(`{${m}}`))
		.map((m) => m.attrs.commentId ?? m.attrs.stateId ?? null);
}

describe('createChapterDoc', () => {
	const { bytes, tree } = readFixture('sections_basic');

	it.each([
		['a byte array', bytes],
		['a list of numbers', Array.from(bytes)]
	])('reads %s', (_name, input) => {
		expect(treeOf(input)).toEqual(tree);
	});

	it.each([[undefined], [null], [[]], [new Uint8Array()]])(
		'gives an empty document for %j',
		(input) => {
			const { doc, fragment } = createChapterDoc(input);
			expect(fragment.length).toBe(0);
			expect(fragment).toBe(doc.getXmlFragment('prosemirror'));
		}
	);

	it('fails loudly on bytes Yjs cannot apply, never answering an empty document', () => {
		expect(() => createChapterDoc(GARBAGE)).toThrow(/cannot be read/);
		expect(() => createChapterDoc([1, 2, 3])).toThrow(/cannot be read/);
	});

	it('encodes what it read', () => {
		const { doc } = createChapterDoc(bytes);
		expect(treeOf(encodeChapterDoc(doc))).toEqual(tree);
		destroyChapterDoc(doc);
	});
});

describe('remapChapterMarkers', () => {
	const everything = readFixture('schema_everything').bytes;
	const forms = readFixture('state_id_forms').bytes;
	const pair = (old_id: number, new_id: number) => ({ old_id, new_id });

	it.each([
		{
			name: 'rewrites note and state marker ids',
			bytes: everything,
			comments: [pair(42, 420)],
			states: [pair(77, 770)],
			ids: [420, 770]
		},
		{
			name: 'rewrites one kind only',
			bytes: everything,
			comments: [],
			states: [pair(77, 5)],
			ids: [42, 5]
		},
		{
			name: 'leaves ids that are not in the pairs, reading each as a number',
			bytes: forms,
			comments: [pair(12, 1)],
			states: [pair(12, 120), pair(7, 70), pair(99, 1)],
			ids: [70, 'abc', '', 120, '-3', null, 4.5]
		}
	])('$name', ({ bytes, comments, states, ids }) => {
		const out = remapChapterMarkers(bytes, comments, states);
		expect(out).not.toBeNull();
		expect(markerIds(out!)).toEqual(ids);
		// Nothing else changed.
		const strip = (t: unknown) =>
			JSON.stringify(t).replace(/"(commentId|stateId)":[^,}]*/g, '"id":0');
		expect(strip(treeOf(out!))).toBe(strip(treeOf(bytes)));
	});

	it.each([
		['no id matches', everything, [pair(1, 2)], [pair(3, 4)]],
		['both lists are empty', everything, [], []],
		['the bytes are empty', new Uint8Array(), [pair(42, 1)], []]
	])('answers nothing when %s', (_name, bytes, comments, states) => {
		expect(remapChapterMarkers(bytes, comments, states)).toBeNull();
	});

	it('never walks into a marker element', () => {
		const doc = new Y.Doc();
		const paragraph = new Y.XmlElement('paragraph');
		const note = new Y.XmlElement('noteMarker');
		const inner = new Y.XmlElement('stateMarker');
		doc.getXmlFragment('prosemirror').insert(0, [paragraph]);
		paragraph.insert(0, [note]);
		note.setAttribute('commentId', 3 as unknown as string);
		note.insert(0, [inner]);
		inner.setAttribute('stateId', 8 as unknown as string);
		expect(remapChapterMarkers(Y.encodeStateAsUpdate(doc), [], [pair(8, 9)])).toBeNull();
	});

	it('answers nothing for garbage bytes and says why on the console', () => {
		const log = vi.spyOn(console, 'error').mockImplementation(() => {});
		expect(remapChapterMarkers(GARBAGE, [pair(1, 2)], [])).toBeNull();
		expect(log).toHaveBeenCalledWith('[ydoc] remapChapterMarkers failed:', expect.any(Error));
	});
});

describe('extractExcerptText', () => {
	const p = (text: string) => ({ type: 'paragraph', content: [{ type: 'text', text }] });
	const chapter = prosemirrorJSONToYDoc(
		schema,
		{
			type: 'doc',
			content: [
				p('Hello world'),
				p('Second para'),
				{ type: 'blockquote', content: [p('nested one'), p('nested two')] },
				p('tail')
			]
		},
		'prosemirror'
	);
	const bytes = Y.encodeStateAsUpdate(chapter);
	const { doc: pm, mapping } = initProseMirrorDoc(chapter.getXmlFragment('prosemirror'), schema);

	// An anchor as the editor makes it: the position just after `needle`, or a plain position.
	const anchor = (at: string | number, ydoc = chapter, map = mapping) => {
		let pos = typeof at === 'number' ? at : -1;
		if (typeof at === 'string') {
			pm.descendants((node, nodePos) => {
				const i = node.isText ? (node.text ?? '').indexOf(at) : -1;
				if (pos < 0 && i >= 0) {
					pos = nodePos + i + at.length;
				}
			});
		}
		const rel = absolutePositionToRelativePosition(pos, ydoc.getXmlFragment('prosemirror'), map);
		return Array.from(Y.encodeRelativePosition(rel));
	};

	it.each([
		['within one text node', 'Hello ', 'Hello wor', 'wor'],
		['start after end in the same node', 'Hello wor', 'Hello ', ''],
		['across two paragraphs', 'Hello ', 'Sec', 'world Sec'],
		['nested blocks, joined only between top-level blocks', 'nested ', 'nested t', 'onenested t'],
		['from a paragraph into a block quote', 'Second ', 'nested o', 'para nested o'],
		['out of a block quote', 'nested two'.slice(0, 7), 'ta', 'onenested two ta'],
		['a start in a non-text node takes only the end piece', 0, 'Sec', 'Sec']
	])('%s', (_name, from, to, expected) => {
		expect(extractExcerptText(bytes, anchor(from), anchor(to))).toBe(expected);
	});

	it('counts tracked insertions as text', () => {
		const { bytes: tracked } = readFixture('tracked_changes');
		const doc = createChapterDoc(tracked);
		const text = doc.fragment.get(0) as Y.XmlElement;
		const xmlText = text.get(0) as Y.XmlText;
		const start = Array.from(
			Y.encodeRelativePosition(Y.createRelativePositionFromTypeIndex(xmlText, 0))
		);
		const end = Array.from(
			Y.encodeRelativePosition(Y.createRelativePositionFromTypeIndex(xmlText, 'kept added'.length))
		);
		expect(extractExcerptText(tracked, start, end)).toBe('kept added');
	});

	it.each([
		['no bytes', null, anchor('Hello '), anchor('tail')],
		['no start', bytes, undefined, anchor('tail')],
		['no end', bytes, anchor('Hello '), null]
	])('answers nothing with %s', (_name, content, from, to) => {
		expect(extractExcerptText(content, from, to)).toBeNull();
	});

	it('answers nothing for anchors made in another document', () => {
		const other = prosemirrorJSONToYDoc(
			schema,
			{ type: 'doc', content: [p('Hello world')] },
			'prosemirror'
		);
		const { mapping: otherMap } = initProseMirrorDoc(other.getXmlFragment('prosemirror'), schema);
		const foreign = (pos: number) =>
			Array.from(
				Y.encodeRelativePosition(
					absolutePositionToRelativePosition(pos, other.getXmlFragment('prosemirror'), otherMap)
				)
			);
		expect(extractExcerptText(bytes, foreign(2), foreign(5))).toBeNull();
	});

	it.each([
		['garbage bytes', GARBAGE, anchor('Hello '), anchor('tail')],
		['garbage anchors', bytes, [255, 255, 255], anchor('tail')],
		['both anchors in one element', bytes, anchor(0), anchor(0)]
	])('answers nothing for %s and says why on the console', (_name, content, from, to) => {
		const log = vi.spyOn(console, 'error').mockImplementation(() => {});
		expect(extractExcerptText(content, from, to)).toBeNull();
		expect(log).toHaveBeenCalledWith('[ydoc] extractExcerptText failed:', expect.anything());
	});
});
