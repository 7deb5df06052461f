// Accepting and rejecting changes, and the tracked change of a block's type.
import { Fragment, type Mark, type Node as PMNode } from '@tiptap/pm/model';
import { TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import { canJoin } from '@tiptap/pm/transform';
import { createChangeId } from './change-id';
import type { DataTracked } from './data-tracked';
import { blockTracking, HANDLED } from './suggest';
import type { TrackChangesStorage } from './types';

interface TrackedBlock {
	pos: number;
	node: PMNode;
	tracked: DataTracked;
}

type Matches = (id: unknown) => boolean;
/** What becomes of one inline node: itself, a copy with other marks, or nothing. */
type Decide = (node: PMNode) => PMNode | null;

function matcher(changeId: string | null): Matches {
	return (id) => id !== null && id !== undefined && (changeId === null || id === changeId);
}

function trackedBlocks(doc: PMNode, matches: Matches): TrackedBlock[] {
	const blocks: TrackedBlock[] = [];
	doc.descendants((node, pos) => {
		const tracked = node.attrs.dataTracked as DataTracked | null | undefined;
		if (tracked && typeof tracked === 'object' && matches(tracked.changeId)) {
			blocks.push({ pos, node, tracked });
		}
		return !node.isTextblock;
	});
	return blocks;
}

/**
 * Rewrites the inline content of every text block that a decision changes, one step per block
 * (a step per piece would make accepting hundreds of changes slow). Answers whether any changed.
 */
function rewriteInline(tr: Transaction, decide: Decide): boolean {
	const edits: { from: number; to: number; content: Fragment }[] = [];
	tr.doc.descendants((block, pos) => {
		if (!block.isTextblock) {
			return true;
		}
		const out: PMNode[] = [];
		let changed = false;
		block.forEach((child) => {
			const next = decide(child);
			changed ||= next !== child;
			if (next) {
				out.push(next);
			}
		});
		if (changed) {
			edits.push({
				from: pos + 1,
				to: pos + 1 + block.content.size,
				content: Fragment.fromArray(out)
			});
		}
		return false;
	});
	for (const edit of edits.reverse()) {
		tr.replaceWith(edit.from, edit.to, edit.content);
	}
	return edits.length > 0;
}

function joinBefore(tr: Transaction, pos: number): void {
	if (pos > 0 && canJoin(tr.doc, pos)) {
		tr.join(pos);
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

const named = (mark: Mark, name: string, matches: Matches) =>
	mark.type.name === name && matches(mark.attrs.changeId);

/** Applies one change (or all of them, with null); null when there is nothing to apply. */
export function acceptChanges(state: EditorState, changeId: string | null): Transaction | null {
	const matches = matcher(changeId);
	const tr = state.tr.setMeta(HANDLED, true);
	const text = rewriteInline(tr, (node) => {
		if (node.marks.some((m) => named(m, 'deletion', matches))) {
			return null;
		}
		const marks = node.marks.filter(
			(m) => !named(m, 'insertion', matches) && !named(m, 'formatChange', matches)
		);
		return marks.length === node.marks.length ? node : node.mark(marks);
	});
	const blocks = trackedBlocks(tr.doc, matches);
	if (!text && blocks.length === 0) {
		return null;
	}
	for (const block of blocks.reverse()) {
		tr.setNodeAttribute(block.pos, 'dataTracked', null);
		if (block.tracked.originalType === 'boundaryDeleted') {
			joinBefore(tr, block.pos);
		}
	}
	return finish(state, tr, changeId === null);
}

/** Undoes one change (or all of them, with null); null when there is nothing to undo. */
export function rejectChanges(state: EditorState, changeId: string | null): Transaction | null {
	const matches = matcher(changeId);
	const schema = state.schema;
	const tr = state.tr.setMeta(HANDLED, true);
	const text = rewriteInline(tr, (node) => {
		if (node.marks.some((m) => named(m, 'insertion', matches))) {
			return null;
		}
		let marks = node.marks;
		let changed = false;
		for (const mark of node.marks) {
			if (named(mark, 'deletion', matches)) {
				marks = mark.removeFromSet(marks);
				changed = true;
			} else if (named(mark, 'formatChange', matches)) {
				marks = mark.removeFromSet(marks);
				const added = mark.attrs.formatAdded ? schema.marks[mark.attrs.formatAdded] : undefined;
				const removed = mark.attrs.formatRemoved
					? schema.marks[mark.attrs.formatRemoved]
					: undefined;
				if (added) {
					marks = added.removeFromSet(marks);
				}
				if (removed) {
					marks = removed.create().addToSet(marks);
				}
				changed = true;
			}
		}
		return changed ? node.mark(marks) : node;
	});
	const blocks = trackedBlocks(tr.doc, matches);
	if (!text && blocks.length === 0) {
		return null;
	}
	for (const block of blocks.reverse()) {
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
