// The state-marker guard: a change that deletes a state marker with an id (other than the pane's
// explicit removal) is followed by a transaction that puts the marker back where its old position
// maps to. And a click beside a marker raises "state-marker-click".
import type { Node as PMNode, NodeType, ResolvedPos } from '@tiptap/pm/model';
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';
import { emitFrom } from '$lib/events';

export const stateMarkerGuardKey = new PluginKey('stateMarkerGuard');
/** Meta of a transaction that removes a state marker on purpose. */
export const STATE_MARKER_EXPLICIT_DELETE = 'stateMarkerExplicitDelete';
/** Meta of the guard's own transaction. */
export const STATE_MARKER_REINSERT = 'stateMarkerReinsert';

interface MarkerAt {
	node: PMNode;
	pos: number;
}

/** The state markers that carry an id, by id (the first one of each id). */
export function markersWithId(doc: PMNode, type: NodeType): Map<string, MarkerAt> {
	const out = new Map<string, MarkerAt>();
	doc.descendants((node, pos) => {
		if (node.type === type && node.attrs.stateId !== null && node.attrs.stateId !== undefined) {
			const key = String(node.attrs.stateId);
			if (!out.has(key)) {
				out.set(key, { node, pos });
			}
		}
		return true;
	});
	return out;
}

/**
 * Where a lost marker goes: the mapped position when it lies in inline content, else the start of
 * the nearest enclosing block with inline content; between blocks, the end of the text block just
 * before or else the start of the one after (its neighbour); null when the document has none.
 */
export function reinsertPosition(doc: PMNode, mapped: number): number | null {
	const pos = Math.max(0, Math.min(mapped, doc.content.size));
	const $pos: ResolvedPos = doc.resolve(pos);
	if ($pos.parent.inlineContent) {
		return pos;
	}
	for (let depth = $pos.depth; depth > 0; depth--) {
		if ($pos.node(depth).inlineContent) {
			return $pos.start(depth);
		}
	}
	let before: number | null = null;
	let next: number | null = null;
	doc.descendants((node, at) => {
		if (next !== null) {
			return false;
		}
		if (node.isTextblock) {
			if (at + node.nodeSize <= pos) {
				before = at + node.nodeSize - 1;
			} else {
				next = at + 1;
			}
			return false;
		}
		return true;
	});
	return before ?? next;
}

/** Whether a transaction replaced a range that held a state marker with an id. */
function removesMarker(tr: Transaction, type: NodeType): boolean {
	return tr.steps.some((step, index) => {
		const before = tr.docs[index];
		let found = false;
		step.getMap().forEach((oldStart, oldEnd) => {
			if (found || oldEnd <= oldStart) {
				return;
			}
			before.nodesBetween(oldStart, oldEnd, (node) => {
				if (node.type === type && node.attrs.stateId !== null && node.attrs.stateId !== undefined) {
					found = true;
				}
				return !found;
			});
		});
		return found;
	});
}

export function stateMarkerGuardPlugin(type: NodeType): Plugin {
	return new Plugin({
		key: stateMarkerGuardKey,
		appendTransaction(transactions, oldState, newState) {
			const changing = transactions.filter((tr) => tr.docChanged);
			if (changing.length === 0) {
				return null;
			}
			if (
				changing.some(
					(tr) => tr.getMeta(STATE_MARKER_EXPLICIT_DELETE) || tr.getMeta(STATE_MARKER_REINSERT)
				)
			) {
				return null;
			}
			// Only a replaced range can lose a marker; most changes touch none.
			if (!changing.some((tr) => removesMarker(tr, type))) {
				return null;
			}
			const before = markersWithId(oldState.doc, type);
			if (before.size === 0) {
				return null;
			}
			const after = markersWithId(newState.doc, type);
			const lost: { node: PMNode; mapped: number }[] = [];
			for (const [id, marker] of before) {
				if (!after.has(id)) {
					let mapped = marker.pos;
					for (const tr of transactions) {
						mapped = tr.mapping.map(mapped);
					}
					lost.push({ node: marker.node, mapped });
				}
			}
			if (lost.length === 0) {
				return null;
			}
			lost.sort((a, b) => b.mapped - a.mapped);
			const tr: Transaction = newState.tr;
			for (const { node, mapped } of lost) {
				const at = reinsertPosition(tr.doc, mapped);
				if (at !== null) {
					tr.insert(at, node);
				}
			}
			if (!tr.docChanged) {
				return null;
			}
			return tr.setMeta(STATE_MARKER_REINSERT, true);
		}
	});
}

export function stateMarkerClickPlugin(type: NodeType): Plugin {
	return new Plugin({
		props: {
			handleClick(view, pos) {
				const $pos = view.state.doc.resolve(pos);
				const marker = [$pos.nodeAfter, $pos.nodeBefore].find(
					(node) => node?.type === type && node.attrs.stateId !== null
				);
				if (!marker) {
					return false;
				}
				emitFrom(view.dom, 'state-marker-click', {
					stateId: marker.attrs.stateId,
					stateType: marker.attrs.stateType
				});
				return false;
			}
		}
	});
}
