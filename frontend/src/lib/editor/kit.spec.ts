import fs from 'node:fs';
import { describe, expect, it } from 'vitest';
import * as Y from 'yjs';
import { Editor } from '@tiptap/core';
import { Collaboration } from '@tiptap/extension-collaboration';
import { prosemirrorToYXmlFragment, yXmlFragmentToProseMirrorRootNode } from '@tiptap/y-tiptap';
import type { Schema } from '@tiptap/pm/model';
import { chapterExtensions, chapterSchema } from './kit';
import { createChapterDoc } from './chapter-doc';
import {
	FIXTURES,
	fixtureNames,
	fragmentTree,
	hasPendingChanges,
	manuscriptChapters,
	readFixture,
	readerText,
	normalisedTree
} from '../../test/ydoc-fixtures';

// The same summary as the fixture script's `schemaSummary`, from the editor's schema.
function summary(s: Schema) {
	const attrs = (attrSpecs: Record<string, { default?: unknown }> | undefined) =>
		Object.fromEntries(
			Object.entries(attrSpecs ?? {})
				.map(([k, v]) => [k, v.default ?? null] as const)
				.sort(([a], [b]) => a.localeCompare(b))
		);
	const nodes: Record<string, unknown> = {};
	for (const [name, type] of Object.entries(s.nodes)) {
		nodes[name] = {
			group: type.spec.group ?? null,
			content: type.spec.content ?? null,
			marks: type.spec.marks ?? null,
			inline: type.isInline,
			atom: type.isAtom,
			attrs: attrs(type.spec.attrs)
		};
	}
	const marks: Record<string, unknown> = {};
	for (const [name, type] of Object.entries(s.marks)) {
		marks[name] = { excludes: type.spec.excludes ?? null, attrs: attrs(type.spec.attrs) };
	}
	return {
		topNode: s.topNodeType.name,
		nodeOrder: Object.keys(s.nodes),
		markOrder: Object.keys(s.marks),
		nodes,
		marks
	};
}

// Loads the bytes through the binding and writes the editor's document into a fresh Yjs document.
function roundTrip(schema: Schema, bytes: Uint8Array): unknown {
	const { doc, fragment } = createChapterDoc(bytes);
	const pm = yXmlFragmentToProseMirrorRootNode(fragment, schema);
	const fresh = new Y.Doc();
	const out = fresh.getXmlFragment('prosemirror');
	prosemirrorToYXmlFragment(pm, out);
	const tree = normalisedTree(fragmentTree(out));
	doc.destroy();
	fresh.destroy();
	return tree;
}

describe('chapter schema', () => {
	it('equals the schema the fixtures and the back-end readers are built on', () => {
		const expected = JSON.parse(fs.readFileSync(FIXTURES + 'schema.json', 'utf8'));
		expect(summary(chapterSchema())).toEqual(expected);
	});

	// content_types holds Yjs content no editor writes (a hook, embeds): a case for the readers.
	const editorFixtures = () => fixtureNames().filter((n) => n !== 'content_types');

	// A case per document, so that no one case holds the whole set's work.
	it.each(fixtureNames())(
		'reads fixture %s, pending changes and all, back to the same tree',
		(name) => {
			const fixture = readFixture(name);
			// The tests' reading of a document as the back end reads it agrees with the fixture script.
			const { doc, fragment } = createChapterDoc(fixture.bytes);
			expect(readerText(fragment)).toBe(fixture.text);
			doc.destroy();
			if (editorFixtures().includes(name)) {
				expect(roundTrip(chapterSchema(), fixture.bytes)).toEqual(normalisedTree(fixture.tree));
			}
		}
	);

	it('reads back documents with pending changes and with every kind of block', () => {
		const names = editorFixtures();
		expect(names.filter((n) => hasPendingChanges(readFixture(n).tree))).toEqual(
			expect.arrayContaining(['tracked_changes', 'inserted_first_block', 'schema_everything'])
		);
		expect(names).toEqual(
			expect.arrayContaining(['every_flag', 'state_id_forms', 'sections_basic'])
		);
	});

	// Each chapter is an editing history of its own; the whole novel in one case outlasts any one
	// case's time limit on a loaded machine.
	it.each(manuscriptChapters())(
		'reads manuscript chapter $name back to the same tree',
		(chapter) => {
			const { doc, fragment } = createChapterDoc(chapter.bytes);
			expect(roundTrip(chapterSchema(), chapter.bytes)).toEqual(
				normalisedTree(fragmentTree(fragment))
			);
			doc.destroy();
		}
	);

	it('opens a chapter in an editor bound to the "prosemirror" fragment', () => {
		const { doc, fragment } = createChapterDoc(readFixture('sections_basic').bytes);
		const editor = new Editor({
			extensions: [...chapterExtensions(), Collaboration.configure({ fragment })]
		});
		const blocks = editor.getJSON().content?.map((n) => n.type);
		expect(blocks).toEqual(['paragraph', 'timeBreak', 'paragraph']);
		expect(editor.state.doc.textBetween(0, editor.state.doc.content.size, '|')).toBe(
			'Before the jump.|First inside.|Second inside.|After it.'
		);
		editor.destroy();
		doc.destroy();
	});
});
