// A stored chapter as HTML for the manuscript export and the print page: the chapter as the book
// reads it (pending tracked changes read as the back end reads them), as a document of the export
// schema, serialised.
import { getSchema, type AnyExtension } from '@tiptap/core';
import type { Node as PMNode, Schema } from '@tiptap/pm/model';
import { DOMSerializer } from '@tiptap/pm/model';
import StarterKit from '@tiptap/starter-kit';
import Subscript from '@tiptap/extension-subscript';
import Superscript from '@tiptap/extension-superscript';
import TextAlign from '@tiptap/extension-text-align';
import { TextStyle } from '@tiptap/extension-text-style';
import type { StoredBytes } from '$lib/editor/chapter-doc';
import { readChapter } from '$lib/editor/chapter-reading';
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

/** The chapter's document in the export schema (an empty document for no bytes). Throws when the
 *  bytes cannot be read or hold a node or mark the export schema does not know. */
export function chapterExportDoc(bytes: StoredBytes | null | undefined): PMNode {
	return readChapter(bytes, exportSchema());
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
