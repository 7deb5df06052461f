// Positions in the chapter: Yjs relative positions that follow the text through edits (what notes
// and saved selections store), and where the marker nodes of a kind sit now.
import type { EditorState } from '@tiptap/pm/state';
import type { Node as PMNode } from '@tiptap/pm/model';
import {
	absolutePositionToRelativePosition,
	relativePositionToAbsolutePosition,
	ySyncPluginKey
} from '@tiptap/y-tiptap';
import * as Y from 'yjs';
import type { StoredBytes } from './chapter-doc';

function mapping(state: EditorState) {
	return ySyncPluginKey.getState(state)?.binding.mapping;
}

/** Encodes [from, to] as relative positions; null before the Yjs binding is up. */
export function createRelativePositions(
	state: EditorState,
	fragment: Y.XmlFragment,
	from: number,
	to: number
): { yStart: Uint8Array; yEnd: Uint8Array } | null {
	const map = mapping(state);
	if (!map) {
		return null;
	}
	const enc = (pos: number) =>
		Y.encodeRelativePosition(absolutePositionToRelativePosition(pos, fragment, map));
	return { yStart: enc(from), yEnd: enc(to) };
}

/** Where stored relative positions point now; null when either no longer resolves. */
export function resolveRelativePositions(
	state: EditorState,
	doc: Y.Doc,
	fragment: Y.XmlFragment,
	yStart: StoredBytes,
	yEnd: StoredBytes
): { from: number; to: number } | null {
	const map = mapping(state);
	if (!map) {
		return null;
	}
	try {
		const dec = (b: StoredBytes) =>
			relativePositionToAbsolutePosition(
				doc,
				fragment,
				Y.decodeRelativePosition(b instanceof Uint8Array ? b : Uint8Array.from(b)),
				map
			);
		const from = dec(yStart);
		const to = dec(yEnd);
		return from === null || to === null ? null : { from, to };
	} catch {
		return null;
	}
}

/** The position of each marker node of `type`, keyed by its id attribute `attr`. */
export function markerPositions(doc: PMNode, type: string, attr: string): Map<number, number> {
	const out = new Map<number, number>();
	doc.descendants((node, pos) => {
		if (node.type.name === type && node.attrs[attr] !== null) {
			out.set(Number(node.attrs[attr]), pos);
		}
		return true;
	});
	return out;
}

/** `pos` kept inside a document of `size`. */
export function clampPos(pos: number, size: number): number {
	return Math.max(0, Math.min(pos, size));
}
