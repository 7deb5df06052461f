// A branch: a named track-changes revision of one chapter row, kept in the project setting
// "branch:" + row id as {name, created_at, show}. This module reads and writes that value, turns the
// document's change pieces into the groups of the branch panel, and decides which edits the hidden
// branch refuses (those that would replace tracked text the author cannot see).
import type { Node as PMNode } from '@tiptap/pm/model';
import type { Transaction } from '@tiptap/pm/state';
import { changePieces, type ChangePiece } from './extensions/track-changes/pieces';
import { TRACK_MARKS } from './extensions/track-changes/types';

export interface Branch {
	name: string;
	created_at: string;
}

export interface StoredBranch extends Branch {
	show: boolean;
}

export const UNTITLED_BRANCH = 'Untitled branch';

export function branchKey(chapterId: number): string {
	return `branch:${chapterId}`;
}

/** The stored value; null for the empty text, text that is not JSON, or a value without a name. */
export function parseBranchSetting(text: string | null | undefined): StoredBranch | null {
	if (!text) {
		return null;
	}
	let v: unknown;
	try {
		v = JSON.parse(text);
	} catch {
		return null;
	}
	if (v === null || typeof v !== 'object' || Array.isArray(v)) {
		return null;
	}
	const o = v as Record<string, unknown>;
	if (typeof o.name !== 'string' || o.name === '') {
		return null;
	}
	return {
		name: o.name,
		created_at: typeof o.created_at === 'string' ? o.created_at : '',
		show: o.show !== false
	};
}

/** The value to store: the branch with whether it shows, or "" for no branch. */
export function branchSettingValue(branch: Branch | null, showing: boolean): string {
	return branch
		? JSON.stringify({ name: branch.name, created_at: branch.created_at, show: showing })
		: '';
}

/** A new branch named by the author (trimmed; "Untitled branch" when blank), stamped now. */
export function stampBranch(typed: string, now: Date): Branch {
	return { name: typed.trim() || UNTITLED_BRANCH, created_at: now.toISOString() };
}

export type GroupType = 'insertion' | 'deletion' | 'formatChange';

export interface ChangeGroup {
	changeIds: string[];
	id: string;
	type: GroupType;
	text: string;
	from: number;
	to: number;
	format: { verb: 'added' | 'removed'; name: string } | null;
	context: string;
}

export const CONTEXT_LENGTH = 40;

interface Entry {
	ids: string[];
	type: GroupType;
	text: string;
	from: number;
	to: number;
	format: ChangeGroup['format'];
}

function entryOf(id: string, pieces: ChangePiece[]): Entry {
	const type: GroupType = pieces.some((p) => p.type === 'insertion')
		? 'insertion'
		: pieces.some((p) => p.type === 'deletion')
			? 'deletion'
			: 'formatChange';
	let format: ChangeGroup['format'] = null;
	if (type === 'formatChange') {
		const first = pieces.find((p) => p.type === 'formatChange');
		if (first?.formatAdded) {
			format = { verb: 'added', name: first.formatAdded };
		} else if (first?.formatRemoved) {
			format = { verb: 'removed', name: first.formatRemoved };
		}
	}
	return {
		ids: [id],
		type,
		text: pieces.map((p) => p.text).join(''),
		from: Math.min(...pieces.map((p) => p.from)),
		to: Math.max(...pieces.map((p) => p.to)),
		format
	};
}

/** The text before a change (40 positions, blocks joined by a space, leading space dropped). */
export function changeContext(doc: PMNode, from: number): string {
	try {
		return doc.textBetween(Math.max(0, from - CONTEXT_LENGTH), from, ' ').replace(/^\s+/, '');
	} catch {
		return '';
	}
}

/**
 * The entries of the branch panel: one per change id, a change lying inside a longer one of the
 * same type merged into it (a word typed into a typed sentence), sorted by where they start.
 */
export function changeGroups(
	doc: PMNode,
	pieces: ChangePiece[] = changePieces(doc)
): ChangeGroup[] {
	const byId = new Map<string, ChangePiece[]>();
	for (const p of pieces) {
		const list = byId.get(p.changeId);
		if (list) {
			list.push(p);
		} else {
			byId.set(p.changeId, [p]);
		}
	}
	const entries = [...byId].map(([id, list]) => entryOf(id, list));
	entries.sort((a, b) => b.to - b.from - (a.to - a.from));
	const kept: Entry[] = [];
	for (const e of entries) {
		const host = kept.find((k) => k.type === e.type && e.from >= k.from && e.to <= k.to);
		if (host) {
			host.ids.push(...e.ids);
			if (e.text.length > host.text.length) {
				host.text = e.text;
			}
		} else {
			kept.push({ ...e, ids: [...e.ids] });
		}
	}
	return kept
		.map((k) => ({
			changeIds: k.ids,
			id: k.ids.join('|'),
			type: k.type,
			text: k.text,
			from: k.from,
			to: k.to,
			format: k.format,
			context: changeContext(doc, k.from)
		}))
		.sort((a, b) => a.from - b.from);
}

/** Whether the range [from, to) of `doc` holds tracked text or a boundary of a tracked block. */
export function holdsTrackedChange(doc: PMNode, from: number, to: number): boolean {
	if (to <= from) {
		return false;
	}
	let found = false;
	doc.nodesBetween(from, to, (node, pos) => {
		if (found) {
			return false;
		}
		if (node.isText) {
			found = node.marks.some((m) => TRACK_MARKS.has(m.type.name));
			return false;
		}
		if (node.attrs.dataTracked) {
			const end = pos + node.nodeSize;
			// The block itself changes only when the range takes in its start or its end.
			if ((pos >= from && pos < to) || (end > from && end <= to)) {
				found = true;
				return false;
			}
		}
		return true;
	});
	return found;
}

/** Whether a transaction replaces, in any of its steps, a range that holds a tracked change. */
export function replacesTrackedText(tr: Transaction): boolean {
	for (let i = 0; i < tr.steps.length; i++) {
		const before = tr.docs[i];
		let hit = false;
		tr.steps[i].getMap().forEach((oldStart, oldEnd) => {
			if (!hit && oldEnd > oldStart && holdsTrackedChange(before, oldStart, oldEnd)) {
				hit = true;
			}
		});
		if (hit) {
			return true;
		}
	}
	return false;
}

export const REFUSED_TOAST_MS = 1500;
export const REFUSED_MESSAGE =
	'Can\u2019t edit here \u2014 this text has a tracked branch change. Show the branch (branch icon) to edit it, or push/discard it first.';

/** Says a refusal at most once per 1,500 ms. */
export class RefusalNotice {
	private last = -Infinity;
	constructor(
		private readonly say: (message: string) => void,
		private readonly now: () => number = () => Date.now()
	) {}

	refused(): void {
		const t = this.now();
		if (t - this.last >= REFUSED_TOAST_MS) {
			this.last = t;
			this.say(REFUSED_MESSAGE);
		}
	}
}

/** The toolbar button's title. */
export function branchButtonTitle(branch: Branch | null, showing: boolean): string {
	if (!branch) {
		return 'Stamp a branch & start tracking changes';
	}
	return showing
		? `Showing branch \u201c${branch.name}\u201d \u2014 click to view main`
		: `Branch \u201c${branch.name}\u201d hidden \u2014 click to show changes`;
}

/** The badge above the text while there is a branch. */
export function branchBadge(branch: Branch, showing: boolean): string {
	return showing
		? `Tracking Changes \u00b7 ${branch.name}`
		: `Viewing main \u00b7 branch \u201c${branch.name}\u201d hidden`;
}

/** A text cut to `max` characters with "…" when longer. */
export function clip(text: string, max = 90): string {
	const chars = [...text];
	return chars.length > max ? `${chars.slice(0, max).join('')}\u2026` : text;
}

/** The badge of a branch panel entry. */
export function groupBadge(group: ChangeGroup): string {
	if (group.type === 'insertion') {
		return 'Added';
	}
	if (group.type === 'deletion') {
		return 'Removed';
	}
	if (group.format) {
		return `${group.format.verb === 'added' ? 'Added' : 'Removed'} ${group.format.name}`;
	}
	return 'Formatting';
}
