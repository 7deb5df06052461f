import { afterEach, describe, expect, it, vi } from 'vitest';
import { getHTMLFromFragment, type JSONContent } from '@tiptap/core';
import { DOMParser as PMDOMParser } from '@tiptap/pm/model';
import { yXmlFragmentToProseMirrorRootNode } from '@tiptap/y-tiptap';
import { createChapterDoc } from '$lib/editor/chapter-doc';
import { chapterSchema } from '$lib/editor/kit';
import { plainTextWithMap } from '$lib/editor/plain-text';
import { fixtureNames, readFixture } from '../../../test/ydoc-fixtures';
import * as Y from 'yjs';
import { prosemirrorJSONToYDoc } from '@tiptap/y-tiptap';
import { chapterToHtml, clearChapterCache } from './chapter';

const schema = chapterSchema();

/** The editor's own reading of a document as printed, written apart from the builder's: pending
 *  insertions left out, deletions and format changes kept without their marks. */
function acceptedReading(node: JSONContent): JSONContent | null {
	const tracked = node.attrs?.dataTracked as { originalType?: string } | null | undefined;
	if (tracked?.originalType === 'paragraphInserted') {
		return null;
	}
	if (node.marks?.some((m) => m.type === 'insertion')) {
		return null;
	}
	const out: JSONContent = { ...node };
	if (node.attrs && 'dataTracked' in node.attrs) {
		out.attrs = { ...node.attrs, dataTracked: null };
	}
	if (node.marks) {
		const kept = node.marks.filter((m) => m.type !== 'deletion' && m.type !== 'formatChange');
		if (kept.length > 0) {
			out.marks = kept;
		} else {
			delete out.marks;
		}
	}
	if (node.content) {
		out.content = node.content.map(acceptedReading).filter((c): c is JSONContent => c !== null);
	}
	return out;
}

/** A stored chapter made with the editor's schema. */
function chapterBytes(content: JSONContent[]): Uint8Array {
	const doc = prosemirrorJSONToYDoc(schema, { type: 'doc', content }, 'prosemirror');
	const bytes = Y.encodeStateAsUpdate(doc);
	doc.destroy();
	return bytes;
}

/** The text the editor would read from the HTML: the round trip through the chapter schema. */
function textOfHtml(html: string): string {
	const dom = new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html');
	return plainTextWithMap(
		PMDOMParser.fromSchema(schema).parse(dom.body, { preserveWhitespace: 'full' })
	).text;
}

const chapter = (id: number, bytes: Uint8Array | number[], updated = 't1') => ({
	id,
	title: `Chapter ${id}`,
	content: bytes,
	updated_at: updated
});

afterEach(() => {
	clearChapterCache();
	vi.restoreAllMocks();
});

describe('the chapter body', () => {
	// One case per fixture: each gets its own time limit, and a failure names its fixture.
	const printed = fixtureNames()
		.filter((name) => name !== 'content_types')
		.map((name, i) => [name, i + 1] as const);

	it('has the fixtures that hold tracked changes, an inserted first block, a hard break and an emoji', () => {
		expect(printed.map(([name]) => name)).toEqual(
			expect.arrayContaining([
				'tracked_changes',
				'inserted_first_block',
				'hard_break',
				'emoji_before_marker'
			])
		);
	});

	it.each(printed)(
		'gives the fixture chapter %s the text the back-end readers give, tracked changes read as printed',
		(name, id) => {
			const fixture = readFixture(name);
			const html = chapterToHtml(chapter(id, fixture.bytes));
			// An HTML parser reads a carriage return as a line feed and leaves a NUL out.
			expect(textOfHtml(html)).toBe(fixture.text.replace(/\r\n?/g, '\n').replace(/\0/g, ''));
			expect(html).not.toMatch(/<ins|<del|data-tracked|data-change-id/);
		}
	);

	it.each(fixtureNames().map((name, i) => [name, 200 + i] as const))(
		"writes the fixture chapter %s, if the editor opens it, byte for byte as the editor's own HTML serialisation",
		(name, id) => {
			const { doc, fragment } = createChapterDoc(readFixture(name).bytes);
			let expected: string;
			try {
				const root = yXmlFragmentToProseMirrorRootNode(fragment, schema);
				const reading = acceptedReading(root.toJSON() as JSONContent) ?? { type: 'doc' };
				if (!reading.content?.length) {
					reading.content = [{ type: 'paragraph' }];
				}
				expected = getHTMLFromFragment(schema.nodeFromJSON(reading).content, schema);
			} catch {
				// The editor cannot open it: the cases below say what the book holds.
				return;
			} finally {
				doc.destroy();
			}
			expect(chapterToHtml(chapter(id, readFixture(name).bytes))).toBe(expected);
		}
	);

	// The back end's readers skip what is not a block and leave out a block whose change record
	// names an inserted paragraph in any form; the book once held an empty chapter for the first
	// and the pending paragraph for the second.
	it.each([
		[
			'something other than blocks at its root keeps its blocks',
			readFixture('content_types').bytes,
			'<p><strong>be embed </strong> between <em> after</em></p><p>second</p>'
		],
		[
			'a block inserted with its change record stored as text is left out',
			chapterBytes([
				{ type: 'paragraph', content: [{ type: 'text', text: 'Kept' }] },
				{
					type: 'paragraph',
					attrs: { dataTracked: '{"changeId":"c2","originalType":"paragraphInserted"}' },
					content: [{ type: 'text', text: 'Pending' }]
				}
			]),
			'<p>Kept</p>'
		]
	])('reads a chapter as the back end does: %s', (_, bytes, html) => {
		expect(chapterToHtml(chapter(300, bytes))).toBe(html);
	});

	it('writes the editor nodes and a scene break as their elements', () => {
		const html = fixtureNames()
			.filter((n) =>
				/^(concurrent_two|state_marker_1|time_jump_runs_together|empty_paragraph_and_rule)$/.test(n)
			)
			.map((n, i) => chapterToHtml(chapter(100 + i, readFixture(n).bytes)))
			.join('');
		expect(html).toContain('data-note-marker=""');
		expect(html).toContain('data-state-marker=""');
		expect(html).toContain('data-time-break=""');
		expect(html).toContain('<hr>');
	});

	it('caches by id, update time and length, and does not cache a failure', () => {
		const bytes = readFixture('hard_break').bytes;
		const first = chapterToHtml(chapter(1, bytes));
		const spy = vi.spyOn(console, 'error').mockImplementation(() => {});
		// Same key, other bytes: the cached HTML stands.
		const garbage = new Uint8Array(bytes.length).fill(7);
		expect(chapterToHtml(chapter(1, garbage))).toBe(first);
		expect(chapterToHtml(chapter(1, garbage, 't2'))).toBe('<p></p>');
		expect(spy).toHaveBeenCalledWith(
			'[format] chapterToHtml failed for chapter',
			1,
			'Chapter 1',
			expect.anything()
		);
		expect(chapterToHtml(chapter(1, bytes, 't2'))).toBe(first);
		expect(chapterToHtml(chapter(2, []))).toBe('<p></p>');
	});
});
