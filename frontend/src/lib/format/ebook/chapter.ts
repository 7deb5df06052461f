// A chapter's stored Yjs document as the body HTML of its e-book content document, serialised with
// the chapter editor's schema and cached per chapter while the page lives.
import type { JSONContent } from '@tiptap/core';
import { DOMSerializer, type Fragment, type Schema } from '@tiptap/pm/model';
import { yXmlFragmentToProseMirrorRootNode } from '@tiptap/y-tiptap';
import { chapterSchema } from '$lib/editor/kit';
import { createChapterDoc, type StoredBytes } from '$lib/editor/chapter-doc';
import { stringSerializer, type StringSerializer } from './html-string';

export interface BodyChapter {
	id: number;
	title: string;
	content: StoredBytes | null;
	updated_at: string;
}

let schema: Schema | null = null;
let scratch: {
	text: StringSerializer;
	serializer: DOMSerializer;
	document: Document;
	box: HTMLElement;
} | null = null;
const cache = new Map<number, { key: string; html: string }>();

function cacheKey(c: BodyChapter): string {
	return `${c.id}:${c.updated_at}:${c.content?.length ?? 0}`;
}

/**
 * The document as the printed book reads it: pending insertions left out (inline text and whole
 * inserted blocks), pending deletions kept as plain text, and no change records left behind.
 */
export function acceptedReading(node: JSONContent): JSONContent | null {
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

/**
 * The content's HTML as the editor's own DOM serialisation writes it. Written as text where the
 * schema's `toDOM` shapes allow (building and reading back a DOM tree of every chapter was the slowest part
 * of a book build), else built in one detached document kept for every chapter.
 */
function fragmentHtml(content: Fragment, s: Schema): string {
	if (!scratch) {
		const document = window.document.implementation.createHTMLDocument();
		scratch = {
			text: stringSerializer(s, (css) => {
				const el = document.createElement('span');
				el.style.cssText = css;
				return el.getAttribute('style');
			}),
			serializer: DOMSerializer.fromSchema(s),
			document,
			box: document.createElement('div')
		};
	}
	const { text, serializer, document, box } = scratch;
	const html = text.fragment(content);
	if (html !== null) {
		return html;
	}
	box.replaceChildren(serializer.serializeFragment(content, { document }));
	try {
		return box.innerHTML;
	} finally {
		box.replaceChildren();
	}
}

function convert(c: BodyChapter): string {
	schema ??= chapterSchema();
	const { doc, fragment } = createChapterDoc(c.content);
	try {
		const root = yXmlFragmentToProseMirrorRootNode(fragment, schema);
		const reading = acceptedReading(root.toJSON() as JSONContent) ?? { type: 'doc' };
		if (!reading.content || reading.content.length === 0) {
			reading.content = [{ type: 'paragraph' }];
		}
		const node = schema.nodeFromJSON(reading);
		return fragmentHtml(node.content, schema);
	} finally {
		doc.destroy();
	}
}

/** The chapter's body HTML; "<p></p>" (not cached) when its document cannot be converted. */
export function chapterToHtml(c: BodyChapter): string {
	const key = cacheKey(c);
	const hit = cache.get(c.id);
	if (hit && hit.key === key) {
		return hit.html;
	}
	try {
		const html = convert(c);
		cache.set(c.id, { key, html });
		return html;
	} catch (err) {
		console.error('[format] chapterToHtml failed for chapter', c.id, c.title, err);
		return '<p></p>';
	}
}

/** Forgets every cached chapter (tests, and a project switch). */
export function clearChapterCache(): void {
	cache.clear();
}
