// An entity's state at a point of the open chapter, worked out in the front end from the loaded
// markers and the live document so that it follows the cursor and unsaved edits. Sections are
// numbered exactly as the back end's chapter readers number them, and markers are ranked in story
// time by (order value, position) pairs.
import type { Node as PMNode } from '@tiptap/pm/model';

export interface SectionOrderRow {
	chapter_id: number;
	section_index: number;
	story_order: number;
}

export interface MarkerValue {
	id: number;
	value_type: string;
	fact_key: string | null;
	fact_value: string | null;
	ref_entity_id: number | null;
	ref_entity_name: string | null;
	ref_active: boolean;
}

export interface LoadedMarker {
	id: number;
	chapter_id: number;
	values: MarkerValue[];
}

export interface ChapterRef {
	id: number;
	sort_order: number;
}

export interface ResolvedState {
	facts: { key: string; value: string }[];
	entityRefs: { refEntityId: number; refEntityName: string; refActive: boolean }[];
}

/** The order value of each (chapter, section): the saved story order, else sort order × 1000 +
 *  section index, key by key. */
export function orderValues(
	rows: readonly SectionOrderRow[],
	chapters: readonly ChapterRef[]
): (chapterId: number, sectionIndex: number) => number {
	const saved = new Map(rows.map((r) => [`${r.chapter_id}:${r.section_index}`, r.story_order]));
	const sortOrder = new Map(chapters.map((c) => [c.id, c.sort_order]));
	return (chapterId, sectionIndex) =>
		saved.get(`${chapterId}:${sectionIndex}`) ??
		(sortOrder.get(chapterId) ?? 0) * 1000 + sectionIndex;
}

/** True when the block holds text the chapter readers count: pending tracked insertions (marked
 *  text and inserted blocks) are not there yet. */
function holdsText(node: PMNode): boolean {
	if (node.isText) {
		return node.text !== '' && !node.marks.some((m) => m.type.name === 'insertion');
	}
	const tracked: unknown = node.attrs.dataTracked;
	if (tracked && JSON.stringify(tracked).includes('paragraphInserted')) {
		return false;
	}
	let found = false;
	node.forEach((child) => {
		found ||= holdsText(child);
	});
	return found;
}

/**
 * The time section of a position of a chapter document, numbered as the chapter readers number
 * sections: a flow run before a time break is a section of its own only when it holds text (or
 * when nothing was numbered yet), so empty paragraphs between two breaks make no section.
 */
export function timeSectionForPos(doc: PMNode, pos: number): number {
	let index = 0;
	let hasText = false;
	let found: number | null = null;
	doc.forEach((block, offset) => {
		if (found !== null) {
			return;
		}
		const inside = pos >= offset && pos < offset + block.nodeSize;
		if (block.type.name === 'timeBreak') {
			if (index === 0 || hasText) {
				index++;
			}
			if (inside) {
				found = index;
				return;
			}
			index++;
			hasText = false;
		} else {
			if (inside) {
				found = index;
				return;
			}
			if (!hasText && holdsText(block)) {
				hasText = true;
			}
		}
	});
	return found ?? 0;
}

/** What the state needs of the open chapter and the loaded data. */
export interface StateInputs {
	markers: readonly LoadedMarker[];
	/** Live positions of the open chapter's state markers, by id. */
	livePositions: ReadonlyMap<number, number>;
	/** Section index of each stored marker (from the back end's reader), by id. */
	markerSections: ReadonlyMap<number, number>;
	/** The chapters of the panel's list: markers of other chapters (versions, the bin) are left out. */
	chapters: readonly ChapterRef[];
	order: (chapterId: number, sectionIndex: number) => number;
	/** The section of a live position of the open chapter. */
	sectionOf: (pos: number) => number;
	openChapterId: number | null;
}

/** Folds one entity's markers up to (chapter, position) in story order, later values winning. */
export function stateAt(inp: StateInputs, chapterId: number, pos: number): ResolvedState {
	const listed = new Set(inp.chapters.map((c) => c.id));
	const targetSection = chapterId === inp.openChapterId ? inp.sectionOf(pos) : 0;
	const target = inp.order(chapterId, targetSection);
	const counted: { order: number; at: number; seq: number; m: LoadedMarker }[] = [];
	inp.markers.forEach((m, seq) => {
		if (!listed.has(m.chapter_id)) {
			return;
		}
		if (m.chapter_id === chapterId && chapterId === inp.openChapterId) {
			const at = inp.livePositions.get(m.id);
			if (at === undefined) {
				return;
			}
			const order = inp.order(m.chapter_id, inp.sectionOf(at));
			if (order < target || (order === target && at <= pos)) {
				counted.push({ order, at, seq, m });
			}
		} else {
			const order = inp.order(m.chapter_id, inp.markerSections.get(m.id) ?? 0);
			if (order <= target) {
				counted.push({ order, at: 0, seq, m });
			}
		}
	});
	counted.sort((a, b) => a.order - b.order || a.at - b.at || a.seq - b.seq);
	const facts = new Map<string, string>();
	const refs = new Map<number, { name: string; active: boolean }>();
	for (const { m } of counted) {
		for (const v of m.values) {
			if (v.value_type === 'entity_ref' && v.ref_entity_id !== null) {
				refs.set(v.ref_entity_id, {
					name: v.ref_entity_name ?? 'Unknown',
					active: v.ref_active
				});
			} else if (v.value_type !== 'entity_ref' && v.fact_key) {
				facts.set(v.fact_key, v.fact_value ?? '');
			}
		}
	}
	return {
		facts: [...facts]
			.map(([key, value]) => ({ key, value }))
			.sort((a, b) => compareText(a.key, b.key)),
		entityRefs: [...refs]
			.map(([refEntityId, r]) => ({ refEntityId, refEntityName: r.name, refActive: r.active }))
			.sort((a, b) => compareText(a.refEntityName, b.refEntityName))
	};
}

const collator = new Intl.Collator(undefined, { sensitivity: 'base' });

/** The locale's order, ignoring case and accents. */
export function compareText(a: string, b: string): number {
	return collator.compare(a, b);
}

/** (source entity id, source name, active, chapter id, marker id) */
export type IncomingRefRow = readonly [number, string, boolean, number, number];

/** Who refers to the entity at the cursor, in manuscript order (chapter order, then position);
 *  references from chapters outside the list are left out. */
export function referencedBy(
	refs: readonly IncomingRefRow[],
	chapters: readonly ChapterRef[],
	openChapterId: number | null,
	livePositions: ReadonlyMap<number, number>,
	cursorPos: number
): { srcId: number; srcName: string; active: boolean }[] {
	const sortOrder = new Map(chapters.map((c) => [c.id, c.sort_order]));
	const openOrder = openChapterId === null ? -Infinity : (sortOrder.get(openChapterId) ?? 0);
	const rows = refs
		.filter(([, , , chapterId]) => sortOrder.has(chapterId))
		.map(([srcId, srcName, active, chapterId, markerId], seq) => ({
			srcId,
			srcName,
			active,
			chapterId,
			order: sortOrder.get(chapterId) ?? 0,
			pos: chapterId === openChapterId ? livePositions.get(markerId) : undefined,
			seq
		}))
		.sort((a, b) => a.order - b.order || (a.pos ?? 0) - (b.pos ?? 0) || a.seq - b.seq);
	const last = new Map<number, { srcName: string; active: boolean }>();
	for (const r of rows) {
		const counts =
			r.order < openOrder ||
			(r.chapterId === openChapterId && r.pos !== undefined && r.pos <= cursorPos);
		if (counts) {
			last.set(r.srcId, { srcName: r.srcName, active: r.active });
		}
	}
	return [...last]
		.map(([srcId, r]) => ({ srcId, ...r }))
		.sort((a, b) => compareText(a.srcName, b.srcName));
}

/** What the State tab asks of the editor page. */
export interface StateServices {
	getMarkerPositions: () => Map<number, number>;
	getTimeSectionForPos: (chapterId: number, pos: number) => number;
	onnavtomarker: (markerId: number, chapterId: number) => void;
	ondeletestate: (markerId: number) => void;
	ondeselectmarker: () => void;
}

/** An empty position map (no editor open). */
export function noPositions(): Map<number, number> {
	return new Map();
}
