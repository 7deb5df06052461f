// A stored chapter as the book reads it, for everything the front end prints or packs (the
// manuscript exports, the print page, the e-book). Pending tracked changes are read as the back
// end's chapter readers read them, so every output holds the text the word counts and the typeset
// PDF hold: text marked `insertion` is left out, a block whose `dataTracked` text contains
// "paragraphInserted" is left out whole, text marked `deletion` or `formatChange` stays without
// its mark, and no change record is carried over.
import type { Mark, Node as PMNode, Schema } from '@tiptap/pm/model';
import * as Y from 'yjs';
import { createChapterDoc, type StoredBytes } from './chapter-doc';

const INSERTION = 'insertion';
const DROPPED_MARKS = new Set(['deletion', 'formatChange']);
const TRACKED_BLOCK = 'dataTracked';

// Marks that may overlap themselves are stored under their name, "--" and a hash of their attributes.
function markName(key: string): string {
	const cut = key.indexOf('--');
	return cut < 0 ? key : key.slice(0, cut);
}

const present = (value: unknown) => value !== null && value !== undefined;

/** The attributes the type declares, taken from the stored ones (the rest get their defaults). */
function declared(
	known: Record<string, unknown> | undefined,
	attrs: Record<string, unknown>
): Record<string, unknown> {
	const out: Record<string, unknown> = {};
	for (const key of Object.keys(known ?? {})) {
		if (key !== TRACKED_BLOCK && key in attrs) {
			out[key] = attrs[key];
		}
	}
	return out;
}

/** True for a pending tracked insertion of a whole block: its change record's text (the string
 *  itself, or the record as JSON) names "paragraphInserted". */
export function isInsertedBlock(attrs: Record<string, unknown>): boolean {
	const tracked = attrs[TRACKED_BLOCK];
	if (!present(tracked)) {
		return false;
	}
	const text = typeof tracked === 'string' ? tracked : JSON.stringify(tracked);
	return text.includes('paragraphInserted');
}

function marksOf(schema: Schema, attributes: Record<string, unknown>): Mark[] {
	const marks: Mark[] = [];
	for (const [key, value] of Object.entries(attributes)) {
		const name = markName(key);
		if (DROPPED_MARKS.has(name) || !present(value)) {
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
			([key, value]) => markName(key) === INSERTION && present(value)
		);
		if (!inserted) {
			out.push(schema.text(op.insert, marksOf(schema, attributes)));
		}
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
	// still read, empty, rather than losing the chapter.
	return type.create(declared(type.spec.attrs, attrs), children(schema, el));
}

/**
 * The chapter as the book reads it, as a document of `schema` (an empty document for no bytes).
 * What is neither an element nor text adds nothing, as in the back end's readers. Throws when the
 * bytes cannot be read or hold a node or mark the schema does not know.
 */
export function readChapter(bytes: StoredBytes | null | undefined, schema: Schema): PMNode {
	const { doc, fragment } = createChapterDoc(bytes);
	try {
		return schema.topNodeType.create(null, children(schema, fragment));
	} finally {
		doc.destroy();
	}
}
