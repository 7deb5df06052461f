// A stored chapter as HTML for the manuscript export and the print page. The chapter's Yjs XML is
// turned into a document of the export schema and serialised; pending tracked changes are read as
// the back end's readers read them (inserted text and inserted paragraphs left out, deleted text
// kept), so the export holds the same text the word counts, typeset PDF and EPUB hold.
import { getSchema, type AnyExtension } from '@tiptap/core';
import type { Mark, Node as PMNode, Schema } from '@tiptap/pm/model';
import { DOMSerializer } from '@tiptap/pm/model';
import StarterKit from '@tiptap/starter-kit';
import Subscript from '@tiptap/extension-subscript';
import Superscript from '@tiptap/extension-superscript';
import TextAlign from '@tiptap/extension-text-align';
import { TextStyle } from '@tiptap/extension-text-style';
import * as Y from 'yjs';
import { createChapterDoc, type StoredBytes } from '$lib/editor/chapter-doc';
import { FontAttributes } from '$lib/editor/kit';
import { NoteMarker } from '$lib/editor/extensions/note-marker/note-marker';
import { StateMarker } from '$lib/editor/extensions/state-marker/state-marker';
import { TimeBreak } from '$lib/editor/extensions/time-break/time-break';

/** The editor's nodes and marks with headings 1 to 3 and without the marks of tracked changes. */
function exportExtensions(): AnyExtension[] {
	return [
		StarterKit.configure({ heading: { levels: [1, 2, 3] }, undoRedo: false }),
		Superscript,
		Subscript,
		TextAlign.configure({ types: ['heading', 'paragraph'] }),
		TextStyle,
		FontAttributes,
		NoteMarker,
		StateMarker,
		TimeBreak
	];
}

let cached: Schema | null = null;

export function exportSchema(): Schema {
	cached ??= getSchema(exportExtensions());
	return cached;
}

// Marks of tracked changes: an insertion's text is not yet part of the chapter; a deletion's and a
// format change's text still is, without the mark.
const INSERTION = 'insertion';
const DROPPED_MARKS = new Set(['deletion', 'formatChange']);

function declared(
	known: Record<string, unknown> | undefined,
	attrs: Record<string, unknown>
): Record<string, unknown> {
	const out: Record<string, unknown> = {};
	for (const key of Object.keys(known ?? {})) {
		if (key in attrs) {
			out[key] = attrs[key];
		}
	}
	return out;
}

function isInsertedBlock(attrs: Record<string, unknown>): boolean {
	const tracked = attrs.dataTracked;
	if (tracked === null || tracked === undefined) {
		return false;
	}
	const text = typeof tracked === 'string' ? tracked : JSON.stringify(tracked);
	return text.includes('paragraphInserted');
}

// Marks that may overlap themselves are stored under their name, "--" and a hash of their attributes.
function markName(key: string): string {
	const cut = key.indexOf('--');
	return cut < 0 ? key : key.slice(0, cut);
}

function marksOf(schema: Schema, attributes: Record<string, unknown> | undefined): Mark[] {
	const marks: Mark[] = [];
	for (const [key, value] of Object.entries(attributes ?? {})) {
		const name = markName(key);
		if (DROPPED_MARKS.has(name) || value === null || value === undefined) {
			continue;
		}
		const type = schema.marks[name];
		if (!type) {
			throw new Error(`Unknown mark type: ${name}`);
		}
		const attrs = typeof value === 'object' ? (value as Record<string, unknown>) : {};
		marks.push(type.create(declared(type.spec.attrs, attrs)));
	}
	return marks;
}

function textNodes(schema: Schema, text: Y.XmlText): PMNode[] {
	const out: PMNode[] = [];
	for (const op of text.toDelta() as { insert: unknown; attributes?: Record<string, unknown> }[]) {
		if (typeof op.insert !== 'string' || op.insert === '') {
			continue;
		}
		const attributes = op.attributes ?? {};
		const inserted = Object.entries(attributes).some(
			([key, value]) => markName(key) === INSERTION && value !== null && value !== undefined
		);
		if (inserted) {
			continue;
		}
		out.push(schema.text(op.insert, marksOf(schema, attributes)));
	}
	return out;
}

function children(schema: Schema, parent: Y.XmlFragment | Y.XmlElement): PMNode[] {
	const out: PMNode[] = [];
	for (const child of parent.toArray()) {
		if (child instanceof Y.XmlText) {
			out.push(...textNodes(schema, child));
		} else if (child instanceof Y.XmlElement) {
			const node = element(schema, child);
			if (node) {
				out.push(node);
			}
		}
	}
	return out;
}

function element(schema: Schema, el: Y.XmlElement): PMNode | null {
	const attrs = el.getAttributes() as Record<string, unknown>;
	if (isInsertedBlock(attrs)) {
		return null;
	}
	const type = schema.nodes[el.nodeName];
	if (!type) {
		throw new Error(`Unknown node type: ${el.nodeName}`);
	}
	// Not checked against the content rules: a list whose only item was a pending insertion is
	// still written, empty, rather than losing the chapter.
	return type.create(declared(type.spec.attrs, attrs), children(schema, el));
}

/** The chapter's document in the export schema (an empty document for no bytes). Throws when the
 *  bytes cannot be read or hold a node or mark the export schema does not know. */
export function chapterExportDoc(bytes: StoredBytes | null | undefined): PMNode {
	const schema = exportSchema();
	const { doc, fragment } = createChapterDoc(bytes);
	try {
		return schema.topNodeType.create(null, children(schema, fragment));
	} finally {
		doc.destroy();
	}
}

/** The HTML of a document of the export schema. */
export function documentHtml(doc: PMNode): string {
	const serializer = DOMSerializer.fromSchema(exportSchema());
	const container = document.createElement('div');
	container.append(serializer.serializeFragment(doc.content, { document }));
	return container.innerHTML;
}

/** The chapter as HTML; empty, with a console warning unless `quiet`, when it cannot be converted. */
export function chapterHtml(bytes: StoredBytes | null | undefined, quiet = false): string {
	try {
		return documentHtml(chapterExportDoc(bytes));
	} catch (err) {
		if (!quiet) {
			console.warn('[export] failed to generate HTML:', err);
		}
		return '';
	}
}
