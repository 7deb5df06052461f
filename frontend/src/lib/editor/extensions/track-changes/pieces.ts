// The queries of the branch panel: every piece of every pending change, grouped by change id.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { DataTracked } from './data-tracked';
import { TRACK_MARKS } from './types';

export type PieceType = 'insertion' | 'deletion' | 'formatChange' | 'nodeChange';

export interface ChangePiece {
	changeId: string;
	type: PieceType;
	authorId: string | null;
	authorName: string | null;
	authorColor: string | null;
	timestamp: string | null;
	from: number;
	to: number;
	text: string;
	formatAdded?: string | null;
	formatRemoved?: string | null;
	/** For a tracked block: what it records. */
	originalType?: string;
}

function blockType(tracked: DataTracked): PieceType {
	if (tracked.originalType === 'paragraphInserted') {
		return 'insertion';
	}
	return tracked.originalType === 'boundaryDeleted' ? 'deletion' : 'nodeChange';
}

/** Every piece of every change, in document order; neighbouring text of one change, type and
 *  formatting is one piece. */
export function changePieces(doc: PMNode): ChangePiece[] {
	const out: ChangePiece[] = [];
	const open = new Map<string, ChangePiece>();
	doc.descendants((node, pos) => {
		const tracked = node.attrs.dataTracked as DataTracked | null | undefined;
		if (tracked && typeof tracked === 'object' && tracked.changeId) {
			out.push({
				changeId: String(tracked.changeId),
				type: blockType(tracked),
				authorId: tracked.authorId ?? null,
				authorName: tracked.authorName ?? null,
				authorColor: tracked.authorColor ?? null,
				timestamp: tracked.timestamp ?? null,
				from: pos,
				to: pos + node.nodeSize,
				text: node.textContent,
				originalType: tracked.originalType
			});
		}
		if (!node.isInline) {
			return true;
		}
		const text = node.isText ? (node.text ?? '') : '';
		for (const mark of node.marks) {
			if (!TRACK_MARKS.has(mark.type.name) || !mark.attrs.changeId) {
				continue;
			}
			const key = `${mark.attrs.changeId}\u0000${mark.type.name}\u0000${mark.attrs.formatAdded}\u0000${mark.attrs.formatRemoved}`;
			const last = open.get(key);
			if (last && last.to === pos) {
				last.to = pos + node.nodeSize;
				last.text += text;
				continue;
			}
			const piece: ChangePiece = {
				changeId: String(mark.attrs.changeId),
				type: mark.type.name as PieceType,
				authorId: mark.attrs.authorId,
				authorName: mark.attrs.authorName,
				authorColor: mark.attrs.authorColor,
				timestamp: mark.attrs.timestamp,
				from: pos,
				to: pos + node.nodeSize,
				text
			};
			if (mark.type.name === 'formatChange') {
				piece.formatAdded = mark.attrs.formatAdded;
				piece.formatRemoved = mark.attrs.formatRemoved;
			}
			open.set(key, piece);
			out.push(piece);
		}
		return false;
	});
	return out;
}

/** The pieces by change id, in the order each change first appears. */
export function groupChanges(pieces: ChangePiece[]): Map<string, ChangePiece[]> {
	const groups = new Map<string, ChangePiece[]>();
	for (const piece of pieces) {
		const group = groups.get(piece.changeId);
		if (group) {
			group.push(piece);
		} else {
			groups.set(piece.changeId, [piece]);
		}
	}
	return groups;
}

/** The number of distinct pending changes. */
export function countChanges(doc: PMNode): number {
	return new Set(changePieces(doc).map((p) => p.changeId)).size;
}
