// The front end's functions for stored chapter documents: a chapter is one Yjs update whose root
// XML fragment "prosemirror" holds the editor's document. Used by the editor pane, the versions,
// the pinned excerpts, the export and the formatting pages.
import * as Y from 'yjs';

export const CHAPTER_FRAGMENT = 'prosemirror';

export type StoredBytes = Uint8Array | readonly number[];

export interface ChapterDoc {
	doc: Y.Doc;
	fragment: Y.XmlFragment;
}

export interface IdPair {
	old_id: number;
	new_id: number;
}

function toBytes(bytes: StoredBytes): Uint8Array {
	return bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
}

/**
 * A new document holding the stored bytes (applied as one update when there are any). Throws when
 * Yjs cannot apply them: an unreadable chapter must never open as an empty one, which the next
 * save would write over it.
 */
export function createChapterDoc(bytes?: StoredBytes | null): ChapterDoc {
	const doc = new Y.Doc();
	if (bytes && bytes.length > 0) {
		try {
			Y.applyUpdate(doc, toBytes(bytes));
		} catch (err) {
			doc.destroy();
			throw new Error(`The chapter document cannot be read: ${String(err)}`, { cause: err });
		}
	}
	return { doc, fragment: doc.getXmlFragment(CHAPTER_FRAGMENT) };
}

/** The whole document as one version 1 update: the bytes a chapter save stores. */
export function encodeChapterDoc(doc: Y.Doc): Uint8Array {
	return Y.encodeStateAsUpdate(doc);
}

/** Releases a document. */
export function destroyChapterDoc(doc: Y.Doc): void {
	doc.destroy();
}

function idMap(pairs: readonly IdPair[]): Map<number, number> {
	return new Map(pairs.map((p) => [Number(p.old_id), Number(p.new_id)]));
}

/**
 * Rewrites the comment and state-marker ids of a copied chapter. Answers the new bytes, or null
 * when nothing changed (so the caller saves nothing) or the bytes cannot be read.
 */
export function remapChapterMarkers(
	bytes: StoredBytes | null | undefined,
	commentPairs: readonly IdPair[],
	statePairs: readonly IdPair[]
): Uint8Array | null {
	if (!bytes || bytes.length === 0 || (commentPairs.length === 0 && statePairs.length === 0)) {
		return null;
	}
	const comments = idMap(commentPairs);
	const states = idMap(statePairs);
	let doc: Y.Doc | null = null;
	try {
		const created = createChapterDoc(bytes);
		doc = created.doc;
		let changed = 0;
		const walk = (parent: Y.XmlFragment | Y.XmlElement) => {
			for (const child of parent.toArray()) {
				if (!(child instanceof Y.XmlElement)) {
					continue;
				}
				const rule =
					child.nodeName === 'noteMarker'
						? { attr: 'commentId', map: comments }
						: child.nodeName === 'stateMarker'
							? { attr: 'stateId', map: states }
							: null;
				if (rule === null) {
					walk(child);
					continue;
				}
				const next = rule.map.get(Number(child.getAttribute(rule.attr)));
				if (next !== undefined) {
					// Attributes are typed as strings, but the editor stores numbers.
					child.setAttribute(rule.attr, next as unknown as string);
					changed++;
				}
			}
		};
		doc.transact(() => walk(created.fragment));
		return changed > 0 ? encodeChapterDoc(doc) : null;
	} catch (err) {
		console.error('[ydoc] remapChapterMarkers failed:', err);
		return null;
	} finally {
		doc?.destroy();
	}
}

function textOf(node: Y.XmlText): string {
	let out = '';
	for (const op of node.toDelta() as { insert: unknown }[]) {
		if (typeof op.insert === 'string') {
			out += op.insert;
		}
	}
	return out;
}

/**
 * The chapter text between two encoded relative positions (pinned-excerpt anchors): within one
 * text node its slice, else the pieces of each top-level block joined with single spaces. Answers
 * null when an argument is missing, an anchor does not resolve or the bytes cannot be read.
 */
export function extractExcerptText(
	bytes: StoredBytes | null | undefined,
	start: StoredBytes | null | undefined,
	end: StoredBytes | null | undefined
): string | null {
	if (!bytes || !start || !end) {
		return null;
	}
	let doc: Y.Doc | null = null;
	try {
		const created = createChapterDoc(bytes);
		doc = created.doc;
		const from = Y.createAbsolutePositionFromRelativePosition(
			Y.decodeRelativePosition(toBytes(start)),
			doc
		);
		const to = Y.createAbsolutePositionFromRelativePosition(
			Y.decodeRelativePosition(toBytes(end)),
			doc
		);
		if (!from || !to) {
			return null;
		}
		if (from.type === to.type) {
			if (!(from.type instanceof Y.XmlText)) {
				throw new Error('the anchors lie in a node that holds no text');
			}
			return textOf(from.type).slice(from.index, to.index);
		}
		const blocks: string[] = [];
		let collecting = false;
		let done = false;
		const walk = (node: Y.XmlFragment | Y.XmlElement | Y.XmlText): string => {
			if (done) {
				return '';
			}
			if (node instanceof Y.XmlText) {
				if (node === to.type) {
					done = true;
					return textOf(node).slice(0, to.index);
				}
				if (node === from.type) {
					collecting = true;
					return textOf(node).slice(from.index);
				}
				return collecting ? textOf(node) : '';
			}
			let out = '';
			for (const child of node.toArray()) {
				if (child instanceof Y.XmlElement || child instanceof Y.XmlText) {
					out += walk(child);
				}
			}
			return out;
		};
		for (const block of created.fragment.toArray()) {
			if (done) {
				break;
			}
			if (block instanceof Y.XmlElement || block instanceof Y.XmlText) {
				const text = walk(block);
				if (text !== '') {
					blocks.push(text);
				}
			}
		}
		return blocks.join(' ');
	} catch (err) {
		console.error('[ydoc] extractExcerptText failed:', err);
		return null;
	} finally {
		doc?.destroy();
	}
}
