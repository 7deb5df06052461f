// Suggest-mode edits as transactions: typed and pasted text goes in marked as an insertion,
// deleted text stays marked as a deletion, and block splits and joins are recorded on the blocks.
import type { Mark, Node as PMNode, ResolvedPos } from '@tiptap/pm/model';
import { TextSelection, type EditorState, type Transaction } from '@tiptap/pm/state';
import { createChangeId } from './change-id';
import type { DataTracked } from './data-tracked';
import { firstClusterLength, lastClusterLength } from './graphemes';
import { TRACK_MARKS, type TrackAuthor } from './types';

export const HANDLED = 'handled';

export interface ChangeAttrs {
	changeId: string;
	authorId: string;
	authorName: string;
	authorColor: string;
	timestamp: string;
}

export function changeAttrs(author: TrackAuthor, changeId = createChangeId()): ChangeAttrs {
	return {
		changeId,
		authorId: author.id,
		authorName: author.name,
		authorColor: author.color,
		timestamp: new Date().toISOString()
	};
}

export function blockTracking(
	author: TrackAuthor,
	changeId: string,
	originalType: string,
	originalAttrs?: Record<string, unknown>
): DataTracked {
	return {
		...changeAttrs(author, changeId),
		originalType,
		...(originalAttrs ? { originalAttrs } : {})
	};
}

function newTransaction(state: EditorState): Transaction {
	return state.tr.setMeta(HANDLED, true);
}

const isOwnInsertion = (node: PMNode, author: TrackAuthor) =>
	node.marks.some((m) => m.type.name === 'insertion' && m.attrs.authorId === author.id);
const isDeleted = (node: PMNode) => node.marks.some((m) => m.type.name === 'deletion');

interface Piece {
	from: number;
	to: number;
	node: PMNode;
}

/** The inline pieces between two positions, cut to the range. */
function inlinePieces(doc: PMNode, from: number, to: number): Piece[] {
	const out: Piece[] = [];
	doc.nodesBetween(from, to, (node, pos) => {
		if (node.isInline) {
			out.push({ from: Math.max(from, pos), to: Math.min(to, pos + node.nodeSize), node });
			return false;
		}
		return true;
	});
	return out;
}

/** Marks every inline piece of the range not yet deleted as deleted (positions do not move). */
function markDeleted(tr: Transaction, from: number, to: number, attrs: ChangeAttrs): void {
	const type = tr.doc.type.schema.marks.deletion;
	for (const piece of inlinePieces(tr.doc, from, to)) {
		if (!isDeleted(piece.node)) {
			tr.addMark(piece.from, piece.to, type.create(attrs));
		}
	}
}

/** Deletes a range as a suggestion: the author's own insertions go for good, the rest is marked
 *  deleted. */
function deleteOwnAndMark(
	tr: Transaction,
	from: number,
	to: number,
	attrs: ChangeAttrs,
	author: TrackAuthor
): void {
	const pieces = inlinePieces(tr.doc, from, to);
	const deletion = tr.doc.type.schema.marks.deletion;
	if (!pieces.some((p) => isOwnInsertion(p.node, author))) {
		markDeleted(tr, from, to, attrs);
		return;
	}
	for (const piece of pieces.reverse()) {
		if (isOwnInsertion(piece.node, author)) {
			tr.delete(piece.from, piece.to);
		} else if (!isDeleted(piece.node)) {
			tr.addMark(piece.from, piece.to, deletion.create(attrs));
		}
	}
}

/** The text blocks that start inside a range after its first block. */
function laterTextblocks(doc: PMNode, from: number, to: number): { pos: number; node: PMNode }[] {
	const $from = doc.resolve(from);
	const first = $from.parent.isTextblock ? $from.before() : from - 1;
	const out: { pos: number; node: PMNode }[] = [];
	doc.nodesBetween(from, to, (node, pos) => {
		if (node.isTextblock) {
			if (pos > first && pos < to) {
				out.push({ pos, node });
			}
			return false;
		}
		return true;
	});
	return out;
}

/** Deletes the selection as a suggestion with one change id. */
function deleteSelection(
	tr: Transaction,
	from: number,
	to: number,
	author: TrackAuthor,
	changeId: string
): void {
	const attrs = changeAttrs(author, changeId);
	// Later blocks first, while the positions still hold.
	for (const { pos, node } of laterTextblocks(tr.doc, from, to)) {
		if (node.attrs.dataTracked === null && 'dataTracked' in node.attrs) {
			tr.setNodeAttribute(pos, 'dataTracked', blockTracking(author, changeId, 'boundaryDeleted'));
		}
	}
	deleteOwnAndMark(tr, from, to, attrs, author);
}

/** The marks text typed at `$pos` takes: the formatting there, without tracked-change marks. */
function typingMarks(state: EditorState, $pos: ResolvedPos): readonly Mark[] {
	return (state.storedMarks ?? $pos.marks()).filter((m) => !TRACK_MARKS.has(m.type.name));
}

function insertMarked(
	tr: Transaction,
	pos: number,
	text: string,
	marks: readonly Mark[],
	insertion: Mark
): number {
	if (text === '') {
		return pos;
	}
	tr.insert(pos, tr.doc.type.schema.text(text, insertion.addToSet(marks as Mark[])));
	return pos + text.length;
}

/** Typed text, or a paste without line breaks, in suggest mode. */
export function suggestText(
	state: EditorState,
	from: number,
	to: number,
	typed: string,
	author: TrackAuthor
): Transaction {
	const text = typed.normalize('NFC');
	const tr = newTransaction(state);
	const schema = state.schema;
	const marks = typingMarks(state, state.doc.resolve(from));
	let insertion: Mark;
	let at = to;
	if (from !== to) {
		const attrs = changeAttrs(author);
		markDeleted(tr, from, to, attrs);
		insertion = schema.marks.insertion.create(attrs);
	} else {
		const before = state.doc.resolve(from).nodeBefore;
		const own = before?.isText
			? before.marks.find((m) => m.type.name === 'insertion' && m.attrs.authorId === author.id)
			: undefined;
		insertion = own ?? schema.marks.insertion.create(changeAttrs(author));
		at = from;
	}
	const end = insertMarked(tr, at, text, marks, insertion);
	tr.setSelection(TextSelection.create(tr.doc, end));
	return tr.setStoredMarks(marks as Mark[]).scrollIntoView();
}

/** Backspace or Delete at a caret in suggest mode; null when the key keeps its normal effect. */
export function suggestDeleteKey(
	state: EditorState,
	forward: boolean,
	author: TrackAuthor
): Transaction | null {
	const { $from, from } = state.selection;
	const parent = $from.parent;
	if (!parent.inlineContent) {
		return null;
	}
	const atEdge = forward ? $from.parentOffset === parent.content.size : $from.parentOffset === 0;
	if (atEdge) {
		return suggestBoundary(state, $from, forward, author);
	}
	const start = $from.start();
	const text = forward
		? state.doc.textBetween(from, Math.min($from.end(), from + 32), undefined, '\uFFFC')
		: state.doc.textBetween(Math.max(start, from - 32), from, undefined, '\uFFFC');
	const size = forward ? firstClusterLength(text) : lastClusterLength(text);
	const range = forward ? { from, to: from + size } : { from: from - size, to: from };
	const pieces = inlinePieces(state.doc, range.from, range.to);
	const tr = newTransaction(state);
	if (pieces.some((p) => isOwnInsertion(p.node, author))) {
		deleteOwnAndMark(tr, range.from, range.to, changeAttrs(author), author);
		tr.setSelection(TextSelection.create(tr.doc, tr.mapping.map(range.from)));
		return tr.scrollIntoView();
	}
	if (pieces.some((p) => isDeleted(p.node))) {
		tr.setSelection(TextSelection.create(tr.doc, skipDeleted(state.doc, from, forward)));
		return tr.scrollIntoView();
	}
	markDeleted(tr, range.from, range.to, changeAttrs(author));
	tr.setSelection(TextSelection.create(tr.doc, range.from));
	return tr.scrollIntoView();
}

/** The caret beyond the run of deleted inline content next to `pos` in the key's direction. */
function skipDeleted(doc: PMNode, pos: number, forward: boolean): number {
	let at = pos;
	for (;;) {
		const $at = doc.resolve(at);
		const node = forward ? $at.nodeAfter : $at.nodeBefore;
		if (!node || !node.isInline || !isDeleted(node)) {
			return at;
		}
		at += forward ? node.nodeSize : -node.nodeSize;
	}
}

/** Backspace at a block's start or Delete at its end: the later block records the lost boundary. */
function suggestBoundary(
	state: EditorState,
	$from: ResolvedPos,
	forward: boolean,
	author: TrackAuthor
): Transaction | null {
	let target: { pos: number; node: PMNode } | null = null;
	if (forward) {
		const after = $from.after();
		state.doc.nodesBetween(after, state.doc.content.size, (node, pos) => {
			if (target || pos < after) {
				return !target;
			}
			if (node.isTextblock) {
				target = { pos, node };
			}
			return !target;
		});
	} else {
		let hasBefore = false;
		const before = $from.before();
		state.doc.nodesBetween(0, before, (node, pos) => {
			if (node.isTextblock && pos < before) {
				hasBefore = true;
			}
			return !hasBefore;
		});
		if (hasBefore) {
			target = { pos: before, node: $from.parent };
		}
	}
	if (!target) {
		return null;
	}
	const { pos, node } = target as { pos: number; node: PMNode };
	const tr = newTransaction(state);
	if (!('dataTracked' in node.attrs) || node.attrs.dataTracked) {
		return tr;
	}
	return tr.setNodeAttribute(
		pos,
		'dataTracked',
		blockTracking(author, createChangeId(), 'boundaryDeleted')
	);
}

/** Backspace or Delete over a selection in suggest mode. */
export function suggestDeleteSelection(state: EditorState, author: TrackAuthor): Transaction {
	const { from, to } = state.selection;
	const tr = newTransaction(state);
	deleteSelection(tr, from, to, author, createChangeId());
	tr.setSelection(TextSelection.create(tr.doc, tr.mapping.map(from, -1)));
	return tr.scrollIntoView();
}

/** Splits the block at `pos` (its list item too, at the item's last block) and records the new
 *  block; answers the caret after the split. */
function trackedSplit(tr: Transaction, pos: number, author: TrackAuthor, changeId: string): number {
	const $pos = tr.doc.resolve(pos);
	const inItem =
		$pos.depth >= 2 &&
		$pos.node(-1).type.name === 'listItem' &&
		$pos.index(-1) === $pos.node(-1).childCount - 1;
	const depth = inItem ? 2 : 1;
	const atStart = $pos.parentOffset === 0;
	const atEnd = $pos.parentOffset === $pos.parent.content.size;
	const paragraph = tr.doc.type.schema.nodes.paragraph;
	// As a plain Enter does, the block after a heading's end is a paragraph.
	const types =
		!inItem && atEnd && !atStart && $pos.parent.type !== paragraph
			? [{ type: paragraph, attrs: { textAlign: $pos.parent.attrs.textAlign ?? null } }]
			: undefined;
	tr.split(pos, depth, types);
	const tracking = blockTracking(author, changeId, 'paragraphInserted');
	if (atStart) {
		// The new empty block is the one before the caret; the writing keeps its own block.
		const blockPos = inItem ? $pos.before(-1) : $pos.before();
		if (!tr.doc.nodeAt(blockPos)?.attrs.dataTracked) {
			tr.setNodeAttribute(blockPos, 'dataTracked', tracking);
		}
	} else {
		const newPos = pos + depth;
		tr.setNodeAttribute(newPos, 'dataTracked', tracking);
		if (inItem) {
			tr.setNodeAttribute(newPos + 1, 'dataTracked', null);
		}
	}
	return pos + depth * 2;
}

/** Enter (without Shift) in suggest mode. */
export function suggestEnter(state: EditorState, author: TrackAuthor): Transaction {
	const { from, to, empty } = state.selection;
	const tr = newTransaction(state);
	const changeId = createChangeId();
	if (!empty) {
		deleteSelection(tr, from, to, author, changeId);
	}
	const at = tr.mapping.map(from, -1);
	const caret = trackedSplit(tr, at, author, changeId);
	tr.setSelection(TextSelection.create(tr.doc, Math.min(caret, tr.doc.content.size)));
	return tr.scrollIntoView();
}

/** A paste with line breaks in suggest mode: one block per line, each line an insertion. */
export function suggestLines(state: EditorState, text: string, author: TrackAuthor): Transaction {
	const lines = text.normalize('NFC').replace(/\r\n?/g, '\n').split('\n');
	const { from, to, empty } = state.selection;
	const tr = newTransaction(state);
	const schema = state.schema;
	const marks = typingMarks(state, state.doc.resolve(from));
	const firstAttrs = changeAttrs(author);
	if (!empty) {
		markDeleted(tr, from, to, firstAttrs);
	}
	let at = tr.mapping.map(to);
	at = insertMarked(tr, at, lines[0], marks, schema.marks.insertion.create(firstAttrs));
	for (const line of lines.slice(1)) {
		const changeId = createChangeId();
		at = trackedSplit(tr, at, author, changeId);
		at = insertMarked(
			tr,
			at,
			line,
			marks,
			schema.marks.insertion.create(changeAttrs(author, changeId))
		);
	}
	tr.setSelection(TextSelection.create(tr.doc, at));
	return tr.scrollIntoView();
}
