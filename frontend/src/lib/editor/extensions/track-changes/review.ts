// Accepting and rejecting changes, and the tracked change of a block's type.
import type { Mark, Node as PMNode } from '@tiptap/pm/model';
import { TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import { canJoin } from '@tiptap/pm/transform';
import { createChangeId } from './change-id';
import type { DataTracked } from './data-tracked';
import { blockTracking, HANDLED } from './suggest';
import type { TrackChangesStorage } from './track-changes';

interface TrackedBlock {
	pos: number;
	node: PMNode;
	tracked: DataTracked;
}

interface MarkedPiece {
	from: number;
	to: number;
	mark: Mark;
}

function find(doc: PMNode, changeId: string | null) {
	const blocks: TrackedBlock[] = [];
	const pieces: MarkedPiece[] = [];
	const matches = (id: unknown) =>
		id !== null && id !== undefined && (changeId === null || id === changeId);
	doc.descendants((node, pos) => {
		const tracked = node.attrs.dataTracked as DataTracked | null | undefined;
		if (tracked && typeof tracked === 'object' && matches(tracked.changeId)) {
			blocks.push({ pos, node, tracked });
		}
		if (!node.isInline) {
			return true;
		}
		for (const mark of node.marks) {
			const name = mark.type.name;
			if (
				(name === 'insertion' || name === 'deletion' || name === 'formatChange') &&
				matches(mark.attrs.changeId)
			) {
				pieces.push({ from: pos, to: pos + node.nodeSize, mark });
			}
		}
		return false;
	});
	return { blocks, pieces };
}

function joinBefore(tr: Transaction, pos: number): void {
	if (pos > 0 && canJoin(tr.doc, pos)) {
		tr.join(pos);
	}
}

function removeRanges(tr: Transaction, pieces: MarkedPiece[]): void {
	const ranges = pieces
		.map((p) => ({ from: tr.mapping.map(p.from, 1), to: tr.mapping.map(p.to, -1) }))
		.sort((a, b) => b.from - a.from);
	// The mapping moves as text goes, so map each range once, before any removal, and go backwards.
	for (const r of ranges) {
		if (r.to > r.from) {
			tr.delete(r.from, r.to);
		}
	}
}

function finish(state: EditorState, tr: Transaction, all: boolean): Transaction {
	if (all) {
		const at = Math.min(state.selection.from, tr.doc.content.size);
		let selection: TextSelection;
		try {
			selection = TextSelection.create(tr.doc, at);
		} catch {
			selection = TextSelection.create(tr.doc, Math.min(1, tr.doc.content.size));
		}
		tr.setSelection(selection);
	}
	return tr;
}

/** Applies one change (or all of them, with null); null when there is nothing to apply. */
export function acceptChanges(state: EditorState, changeId: string | null): Transaction | null {
	const { blocks, pieces } = find(state.doc, changeId);
	if (blocks.length === 0 && pieces.length === 0) {
		return null;
	}
	const tr = state.tr.setMeta(HANDLED, true);
	for (const block of [...blocks].reverse()) {
		tr.setNodeAttribute(block.pos, 'dataTracked', null);
		if (block.tracked.originalType === 'boundaryDeleted') {
			joinBefore(tr, block.pos);
		}
	}
	const kept = pieces.filter((p) => p.mark.type.name !== 'deletion');
	for (const p of kept) {
		tr.removeMark(tr.mapping.map(p.from, 1), tr.mapping.map(p.to, -1), p.mark);
	}
	removeRanges(
		tr,
		pieces.filter((p) => p.mark.type.name === 'deletion')
	);
	return finish(state, tr, changeId === null);
}

/** Undoes one change (or all of them, with null); null when there is nothing to undo. */
export function rejectChanges(state: EditorState, changeId: string | null): Transaction | null {
	const { blocks, pieces } = find(state.doc, changeId);
	if (blocks.length === 0 && pieces.length === 0) {
		return null;
	}
	const tr = state.tr.setMeta(HANDLED, true);
	const schema = state.schema;
	for (const p of pieces.filter((p) => p.mark.type.name === 'deletion')) {
		tr.removeMark(p.from, p.to, p.mark);
	}
	for (const block of [...blocks].reverse()) {
		const { originalType, originalAttrs } = block.tracked;
		if (originalType === 'paragraphInserted') {
			tr.setNodeAttribute(block.pos, 'dataTracked', null);
			joinBefore(tr, block.pos);
		} else if (originalType === 'boundaryDeleted') {
			tr.setNodeAttribute(block.pos, 'dataTracked', null);
		} else {
			const type = schema.nodes[originalType];
			if (type) {
				tr.setNodeMarkup(block.pos, type, { ...(originalAttrs ?? {}), dataTracked: null });
			} else {
				tr.setNodeAttribute(block.pos, 'dataTracked', null);
			}
		}
	}
	for (const p of pieces.filter((p) => p.mark.type.name === 'formatChange')) {
		const from = tr.mapping.map(p.from, 1);
		const to = tr.mapping.map(p.to, -1);
		tr.removeMark(from, to, p.mark);
		const added = p.mark.attrs.formatAdded ? schema.marks[p.mark.attrs.formatAdded] : undefined;
		const removed = p.mark.attrs.formatRemoved
			? schema.marks[p.mark.attrs.formatRemoved]
			: undefined;
		if (added) {
			tr.removeMark(from, to, added);
		}
		if (removed) {
			tr.addMark(from, to, removed.create());
		}
	}
	removeRanges(
		tr,
		pieces.filter((p) => p.mark.type.name === 'insertion')
	);
	return finish(state, tr, changeId === null);
}

/** Changes the current block's type: plainly in edit mode, tracked in suggest mode, refused in
 *  view mode. Null when refused. */
export function trackSetNode(
	state: EditorState,
	storage: TrackChangesStorage,
	typeName: string,
	attrs: Record<string, unknown>
): Transaction | null {
	const type = state.schema.nodes[typeName];
	const { $from } = state.selection;
	if (!type || storage.mode === 'view' || !$from.parent.isTextblock) {
		return null;
	}
	const pos = $from.before();
	const node = $from.parent;
	if (storage.mode === 'edit') {
		return state.tr.setNodeMarkup(pos, type, { ...node.attrs, ...attrs });
	}
	if (node.type === type) {
		return null;
	}
	const { dataTracked, ...oldAttrs } = node.attrs as Record<string, unknown> & {
		dataTracked: DataTracked | null;
	};
	const tr = state.tr.setMeta(HANDLED, true);
	const typeTracked =
		dataTracked &&
		dataTracked.originalType !== 'paragraphInserted' &&
		dataTracked.originalType !== 'boundaryDeleted'
			? dataTracked
			: null;
	if (typeTracked && typeTracked.originalType === typeName) {
		return tr.setNodeMarkup(pos, type, { ...(typeTracked.originalAttrs ?? {}), dataTracked: null });
	}
	const tracking =
		typeTracked ?? blockTracking(storage.author, createChangeId(), node.type.name, oldAttrs);
	return tr.setNodeMarkup(pos, type, { ...oldAttrs, ...attrs, dataTracked: tracking });
}
