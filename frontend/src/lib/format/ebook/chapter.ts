// A chapter's stored Yjs document as the body HTML of its e-book content document: the chapter as
// the book reads it, serialised with the chapter editor's schema and cached per chapter while the
// page lives.
import { DOMSerializer, Fragment, type Schema } from '@tiptap/pm/model';
import { chapterSchema } from '$lib/editor/kit';
import type { StoredBytes } from '$lib/editor/chapter-doc';
import { readChapter } from '$lib/editor/chapter-reading';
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
	const reading = readChapter(c.content, schema);
	const content =
		reading.childCount > 0 ? reading.content : Fragment.from(schema.nodes.paragraph.create());
	return fragmentHtml(content, schema);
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
