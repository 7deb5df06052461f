// The chapters of an import and their chapter documents. The blocks between one break and the next
// make a chapter; each chapter's blocks become a document of the editor's own schema, stored like
// every chapter: one version 1 Yjs update of the whole document, root fragment "prosemirror".
import type { Node as PMNode, Schema } from '@tiptap/pm/model';
import { prosemirrorToYXmlFragment } from '@tiptap/y-tiptap';
import * as Y from 'yjs';
import type { DetectedBreak, ImportBlock, ImportRun } from '$lib/api/records';
import { CHAPTER_FRAGMENT, encodeChapterDoc } from '$lib/editor/chapter-doc';
import { chapterSchema } from '$lib/editor/kit';

export interface ChapterPlan {
	title: string;
	/** The chapter's blocks, without the heading that only gave its title. */
	blocks: ImportBlock[];
}

/**
 * One chapter per break, in block order; blocks before the first break belong to no chapter. A
 * blank title becomes "Chapter N"; a first block that reads as the title is left out.
 */
export function chapterPlans(
	blocks: readonly ImportBlock[],
	breaks: readonly DetectedBreak[]
): ChapterPlan[] {
	const list = [...breaks].sort((a, b) => a.blockIndex - b.blockIndex);
	return list.map((b, r) => {
		const end = r + 1 < list.length ? list[r + 1].blockIndex : blocks.length;
		const title = b.title.trim() || `Chapter ${r + 1}`;
		let start = b.blockIndex;
		if (start < end && blocks[start].text.trim() === title) {
			start++;
		}
		return { title, blocks: blocks.slice(start, end) };
	});
}

const FLAGS = ['bold', 'italic', 'underline', 'strike', 'superscript', 'subscript'] as const;
const HEADING_STYLE = /^Heading[123]$/;

interface NodeJSON {
	type: string;
	attrs?: Record<string, unknown>;
	content?: NodeJSON[];
	text?: string;
	marks?: { type: string }[];
}

function textNode(text: string, run?: ImportRun): NodeJSON {
	const marks = run ? FLAGS.filter((f) => run[f]).map((type) => ({ type })) : [];
	return marks.length > 0 ? { type: 'text', text, marks } : { type: 'text', text };
}

/**
 * The document of a chapter's blocks as ProseMirror JSON: headings (level 1, plain text) for blocks
 * marked as headings or styled Heading1 to Heading3, paragraphs with the runs' formatting for the
 * rest; blank blocks are dropped, and a chapter without text holds one empty paragraph.
 */
export function chapterDocJSON(blocks: readonly ImportBlock[]): NodeJSON {
	const content: NodeJSON[] = [];
	for (const block of blocks) {
		if (block.text.trim() === '') {
			continue;
		}
		if (block.isHeading || HEADING_STYLE.test(block.style)) {
			content.push({ type: 'heading', attrs: { level: 1 }, content: [textNode(block.text)] });
			continue;
		}
		const runs = block.runs.filter((r) => r.text !== '').map((r) => textNode(r.text, r));
		content.push({ type: 'paragraph', content: runs.length > 0 ? runs : [textNode(block.text)] });
	}
	return { type: 'doc', content: content.length > 0 ? content : [{ type: 'paragraph' }] };
}

let schema: Schema | null = null;

/** The chapter document of the blocks, encoded as a chapter is stored. */
export function buildChapterDoc(blocks: readonly ImportBlock[]): Uint8Array {
	schema ??= chapterSchema();
	const node: PMNode = schema.nodeFromJSON(chapterDocJSON(blocks));
	const doc = new Y.Doc();
	try {
		prosemirrorToYXmlFragment(node, doc.getXmlFragment(CHAPTER_FRAGMENT));
		return encodeChapterDoc(doc);
	} finally {
		doc.destroy();
	}
}
