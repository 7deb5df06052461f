// How the lines of a family tree are routed so the tree stays readable: a couple and their common
// children become one fork (the couple's drop, a sibling bar, a drop to each child); lines leaving
// one card downward spread across it; side lines of one generation stack above the cards; downward
// lines take separate horizontal lanes. The layout state is rebuilt from the plain card and line
// lists on every change, and the line paths are computed from it; nothing here is stored.
import { getSmoothStepPath, Position } from '@xyflow/svelte';
import { CARD_HEIGHT, CARD_WIDTH, lineKind, lineLabel, type Point } from './tree';

const LANE_MARGIN = 8;
const MIN_LANE_SPAN = 2 * LANE_MARGIN + 4;
const STAGGER_SPREAD = CARD_WIDTH * 0.25;
const SIDE_LANE_START = 18;
const SIDE_LANE_STEP = 16;
const SIDE_LINE_DY = 20;
const BAR_LANE_MARGIN = 8;
const BAR_GAP = 6;
const MIN_FREE_GAP = 2;
const GAP_END_MARGIN = 20;
const CORNER_RADIUS = 10;
const HALF_W = CARD_WIDTH / 2;
const HALF_H = CARD_HEIGHT / 2;
const ROW_HEIGHT = 260;

export interface LayoutCard {
	id?: unknown;
	position?: unknown;
}

export interface LayoutLine {
	id: string;
	source?: unknown;
	target?: unknown;
	data?: unknown;
}

export interface Lane {
	index: number;
	total: number;
}

export interface Stagger {
	sourceIndex: number;
	sourceTotal: number;
	targetIndex: number;
	targetTotal: number;
}

export interface ChildCenter {
	x: number;
	topY: number;
	childId: string;
	primaryEdgeId: string | null;
	label: string;
}

export interface Fork {
	midX: number;
	marriageY: number;
	parentBottomY: number;
	childTopY: number;
	siblingBarY: number;
	siblingBarLeftX: number;
	siblingBarRightX: number;
	childCenters: ChildCenter[];
}

export interface FamilyLayout {
	nodePosById: Map<string, Point>;
	childLaneByTarget: Map<string, Lane>;
	horizEdgeLaneById: Map<string, Lane>;
	vertEdgeStaggerById: Map<string, Stagger>;
	nuclearFamilyPrimaries: Map<string, Fork>;
	nuclearFamilyHiddenIds: Map<string, true>;
}

const byCode = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);
// One collator for every sort by line id: the order of localeCompare, without building a collator
// for each comparison.
const collator = new Intl.Collator();
const byLocale = (a: string, b: string) => collator.compare(a, b);

function isPoint(p: unknown): p is Point {
	return (
		typeof p === 'object' &&
		p !== null &&
		typeof (p as Point).x === 'number' &&
		typeof (p as Point).y === 'number'
	);
}

function str(v: unknown): string | null {
	return typeof v === 'string' && v !== '' ? v : null;
}

function rawKind(data: unknown): unknown {
	return typeof data === 'object' && data !== null
		? (data as Record<string, unknown>).kind
		: undefined;
}

/** Parent lines are those of kind "parent" or with no kind at all. */
function isParentLine(l: LayoutLine): boolean {
	const k = rawKind(l.data);
	return k === undefined || k === null || k === 'parent';
}

function isCoupleLine(l: LayoutLine): boolean {
	const k = rawKind(l.data);
	return k === 'spouse' || k === 'other';
}

function pairKey(a: string, b: string): string {
	return a < b ? `${a}|${b}` : `${b}|${a}`;
}

function lanesOf<K, T>(
	groups: Map<K, T[]>,
	keyOf: (item: T) => string,
	out: Map<string, Lane>
): void {
	for (const items of groups.values()) {
		items.forEach((item, index) => out.set(keyOf(item), { index, total: items.length }));
	}
}

function push<K, T>(m: Map<K, T[]>, k: K, v: T): void {
	const list = m.get(k);
	if (list) {
		list.push(v);
	} else {
		m.set(k, [v]);
	}
}

/** The free parts of [lo, hi] once the blocked intervals are taken out. */
function freeParts(lo: number, hi: number, blocked: [number, number][]): [number, number][] {
	const sorted = [...blocked].sort((a, b) => a[0] - b[0]);
	const out: [number, number][] = [];
	let at = lo;
	for (const [a, b] of sorted) {
		if (a > at) {
			out.push([at, Math.min(a, hi)]);
		}
		at = Math.max(at, b);
	}
	if (at < hi) {
		out.push([at, hi]);
	}
	return out;
}

interface PlacedCard extends Point {
	id: string;
}

/**
 * The cards in bands of one grid row's height, each band ordered by x, so the cards whose boxes
 * overlap a rectangle are found without looking at every card of the tree.
 */
class CardRows {
	private rows = new Map<number, PlacedCard[]>();

	constructor(pos: Map<string, Point>) {
		for (const [id, p] of pos) {
			push(this.rows, Math.floor(p.y / ROW_HEIGHT), { id, x: p.x, y: p.y });
		}
		for (const row of this.rows.values()) {
			row.sort((a, b) => a.x - b.x);
		}
	}

	/** The cards whose boxes overlap (left, right) × (top, bottom); touching is no overlap. */
	overlapping(left: number, right: number, top: number, bottom: number): PlacedCard[] {
		const out: PlacedCard[] = [];
		const first = Math.floor((top - CARD_HEIGHT) / ROW_HEIGHT);
		const last = Math.floor(bottom / ROW_HEIGHT);
		for (let r = first; r <= last; r++) {
			const row = this.rows.get(r);
			if (!row) {
				continue;
			}
			// The first card whose right edge lies beyond `left`.
			let lo = 0;
			let hi = row.length;
			while (lo < hi) {
				const mid = (lo + hi) >> 1;
				if (row[mid].x + CARD_WIDTH > left) {
					hi = mid;
				} else {
					lo = mid + 1;
				}
			}
			for (let i = lo; i < row.length && row[i].x < right; i++) {
				const p = row[i];
				if (p.y < bottom && p.y + CARD_HEIGHT > top) {
					out.push(p);
				}
			}
		}
		return out;
	}
}

/** The x of the couple's drop: the parents' centre, or the nearest free place between them. */
function dropX(
	centre: number,
	parents: [Point, Point],
	parentIds: [string, string],
	cards: CardRows,
	bandTop: number,
	bandBottom: number
): number {
	const [left, right] = parents[0].x <= parents[1].x ? parents : [parents[1], parents[0]];
	const gapL = left.x + CARD_WIDTH;
	const gapR = right.x;
	if (gapR - gapL <= 0) {
		return centre;
	}
	const blocked: [number, number][] = [];
	for (const p of cards.overlapping(gapL, gapR, bandTop, bandBottom)) {
		if (p.id !== parentIds[0] && p.id !== parentIds[1]) {
			blocked.push([Math.max(gapL, p.x), Math.min(gapR, p.x + CARD_WIDTH)]);
		}
	}
	if (blocked.length === 0) {
		return centre;
	}
	const free = freeParts(gapL, gapR, blocked);
	if (free.some(([a, b]) => centre >= a && centre <= b)) {
		return centre;
	}
	let best: number | null = null;
	for (const [a, b] of free) {
		if (b - a < MIN_FREE_GAP) {
			continue;
		}
		const middle = (a + b) / 2;
		const lo = Math.min(a + GAP_END_MARGIN, middle);
		const hi = Math.max(b - GAP_END_MARGIN, middle);
		const candidate = Math.min(hi, Math.max(lo, centre));
		if (best === null || Math.abs(candidate - centre) < Math.abs(best - centre)) {
			best = candidate;
		}
	}
	return best ?? centre;
}

/** The layout state of a tree: rebuilt from scratch from its cards and lines. */
export function computeLayout(
	cards: readonly LayoutCard[],
	lines: readonly LayoutLine[]
): FamilyLayout {
	const pos = new Map<string, Point>();
	for (const c of cards) {
		const id = str(c.id);
		if (id !== null && isPoint(c.position)) {
			pos.set(id, { x: c.position.x, y: c.position.y });
		}
	}

	// Child lanes: the targets of one row, in character-code order.
	const childLaneByTarget = new Map<string, Lane>();
	const rows = new Map<number, string[]>();
	for (const target of new Set(lines.map((l) => str(l.target)))) {
		const p = target === null ? undefined : pos.get(target);
		if (target !== null && p) {
			push(rows, Math.round(p.y), target);
		}
	}
	for (const ids of rows.values()) {
		ids.sort(byCode);
	}
	lanesOf(rows, (id) => id, childLaneByTarget);

	// Side lanes and staggers.
	const sideGroups = new Map<string, LayoutLine[]>();
	const fromSource = new Map<string, LayoutLine[]>();
	const intoTarget = new Map<string, LayoutLine[]>();
	for (const l of lines) {
		const s = str(l.source);
		const t = str(l.target);
		const sp = s === null ? undefined : pos.get(s);
		const tp = t === null ? undefined : pos.get(t);
		if (!sp || !tp || s === null || t === null) {
			continue;
		}
		if (Math.abs(sp.y - tp.y) <= SIDE_LINE_DY) {
			push(sideGroups, s + (tp.x > sp.x ? 'right' : 'left'), l);
		}
		if (sp.y < tp.y) {
			push(fromSource, s, l);
			push(intoTarget, t, l);
		}
	}
	const horizEdgeLaneById = new Map<string, Lane>();
	for (const group of sideGroups.values()) {
		group.sort((a, b) => byLocale(a.id, b.id));
	}
	lanesOf(sideGroups, (l) => l.id, horizEdgeLaneById);

	const vertEdgeStaggerById = new Map<string, Stagger>();
	const xOf = (id: unknown) => pos.get(id as string)!.x;
	for (const group of fromSource.values()) {
		group.sort((a, b) => xOf(a.target) - xOf(b.target) || byLocale(a.id, b.id));
		group.forEach((l, i) =>
			vertEdgeStaggerById.set(l.id, {
				sourceIndex: i,
				sourceTotal: group.length,
				targetIndex: 0,
				targetTotal: 1
			})
		);
	}
	for (const group of intoTarget.values()) {
		group.sort((a, b) => xOf(a.source) - xOf(b.source) || byLocale(a.id, b.id));
		group.forEach((l, i) => {
			const st = vertEdgeStaggerById.get(l.id)!;
			st.targetIndex = i;
			st.targetTotal = group.length;
		});
	}

	// Family groups.
	// Couple lines by their pair key, and parent lines by their child.
	const couples = new Map<string, LayoutLine[]>();
	const parentLinesInto = new Map<string, LayoutLine[]>();
	const parentsOf = new Map<string, Set<string>>();
	for (const l of lines) {
		const s = str(l.source);
		const t = str(l.target);
		if (s === null || t === null) {
			continue;
		}
		if (isCoupleLine(l)) {
			push(couples, pairKey(s, t), l);
		} else if (isParentLine(l)) {
			push(parentLinesInto, t, l);
			if (pos.has(s) && pos.has(t)) {
				const set = parentsOf.get(t) ?? new Set<string>();
				set.add(s);
				parentsOf.set(t, set);
			}
		}
	}
	const families = new Map<string, { parents: [string, string]; children: string[] }>();
	for (const [child, parents] of parentsOf) {
		if (parents.size !== 2) {
			continue;
		}
		const pair = [...parents].sort(byCode) as [string, string];
		const key = pair.join('|');
		const family = families.get(key) ?? { parents: pair, children: [] };
		family.children.push(child);
		families.set(key, family);
	}

	const nuclearFamilyPrimaries = new Map<string, Fork>();
	const nuclearFamilyHiddenIds = new Map<string, true>();
	const forks: Fork[] = [];
	const rowsOfCards = new CardRows(pos);
	for (const [key, family] of families) {
		if (family.children.length === 0 || !couples.has(key)) {
			continue;
		}
		const [a, b] = family.parents;
		const familyLines = family.children
			.flatMap((c) => parentLinesInto.get(c) ?? [])
			.filter((l) => l.source === a || l.source === b)
			.sort((x, y) => byLocale(x.id, y.id));
		if (familyLines.length === 0) {
			continue;
		}
		const pa = pos.get(a)!;
		const pb = pos.get(b)!;
		const centre = (pa.x + pb.x) / 2 + HALF_W;

		// Both parents have positions, so every line of the couple joins two positioned cards.
		const joining = couples.get(key) ?? [];
		const marriage = joining.find((l) => rawKind(l.data) === 'spouse') ?? joining[0];
		let marriageY: number;
		if (marriage) {
			marriageY = pos.get(marriage.source as string)!.y + HALF_H;
			const lane = horizEdgeLaneById.get(marriage.id);
			if (lane && lane.total >= 2) {
				marriageY = marriageY - SIDE_LANE_START - SIDE_LANE_STEP * lane.index;
			}
		} else {
			marriageY = Math.max(pa.y, pb.y) + HALF_H;
		}

		const parentBottomY = Math.max(pa.y, pb.y) + CARD_HEIGHT;
		const childTopY = Math.min(...family.children.map((c) => pos.get(c)!.y));
		const siblingBarY = (parentBottomY + childTopY) / 2;
		const midX = dropX(
			centre,
			[pa, pb],
			[a, b],
			rowsOfCards,
			Math.min(marriageY, siblingBarY),
			Math.max(marriageY, childTopY)
		);

		const childCenters: ChildCenter[] = family.children
			.map((c) => {
				const p = pos.get(c)!;
				const primary = familyLines.find((l) => l.target === c) ?? null;
				return {
					x: p.x + HALF_W,
					topY: p.y,
					childId: c,
					primaryEdgeId: primary?.id ?? null,
					label: primary ? lineLabel(primary.data) : ''
				};
			})
			.sort((p, q) => p.x - q.x);
		const xs = [midX, ...childCenters.map((c) => c.x)];
		const fork: Fork = {
			midX,
			marriageY,
			parentBottomY,
			childTopY,
			siblingBarY,
			siblingBarLeftX: Math.min(...xs),
			siblingBarRightX: Math.max(...xs),
			childCenters
		};
		forks.push(fork);
		nuclearFamilyPrimaries.set(familyLines[0].id, fork);
		for (const l of familyLines.slice(1)) {
			nuclearFamilyHiddenIds.set(l.id, true);
		}
	}

	// Bars that fall at one height and overlap take separate heights between the generations.
	const atHeight = new Map<number, Fork[]>();
	for (const f of forks) {
		push(atHeight, Math.round(f.siblingBarY), f);
	}
	for (const group of atHeight.values()) {
		if (group.length < 2) {
			continue;
		}
		group.sort((p, q) => p.siblingBarLeftX - q.siblingBarLeftX);
		const laneEnds: number[] = [];
		const laneOf = new Map<Fork, number>();
		for (const f of group) {
			let lane = laneEnds.findIndex((end) => end + BAR_GAP < f.siblingBarLeftX);
			if (lane < 0) {
				lane = laneEnds.length;
				laneEnds.push(f.siblingBarRightX);
			} else {
				laneEnds[lane] = f.siblingBarRightX;
			}
			laneOf.set(f, lane);
		}
		const lanes = laneEnds.length;
		if (lanes < 2) {
			continue;
		}
		for (const f of group) {
			if (f.childTopY - BAR_LANE_MARGIN > f.parentBottomY + BAR_LANE_MARGIN) {
				f.siblingBarY =
					f.parentBottomY +
					BAR_LANE_MARGIN +
					((f.childTopY - f.parentBottomY - 2 * BAR_LANE_MARGIN) * laneOf.get(f)!) / (lanes - 1);
			}
		}
	}

	return {
		nodePosById: pos,
		childLaneByTarget,
		horizEdgeLaneById,
		vertEdgeStaggerById,
		nuclearFamilyPrimaries,
		nuclearFamilyHiddenIds
	};
}

// ---------------------------------------------------------------------------------------------
// Drawing one line from its end points and the layout state.

export interface LineEnds {
	sourceX: number;
	sourceY: number;
	sourcePosition: Position;
	targetX: number;
	targetY: number;
	targetPosition: Position;
}

export interface LineLabel {
	x: number;
	y: number;
	text: string;
	/** The line the label opens. */
	edgeId: string;
}

export interface ChildBand {
	path: string;
	childId: string;
	edgeId: string;
}

export type LineDrawing =
	| { type: 'hidden' }
	| {
			type: 'fork';
			/** The visible strokes. */
			strokes: string[];
			/** The bar and the couple's drop: the drawn line's own band. */
			band: string;
			childBands: ChildBand[];
			labels: LineLabel[];
	  }
	| { type: 'line'; path: string; labelX: number; labelY: number };

const f = (n: number) => Math.round(n * 100) / 100;

function forkDrawing(id: string, fork: Fork): LineDrawing {
	const y = fork.siblingBarY;
	const left = fork.siblingBarLeftX;
	const right = fork.siblingBarRightX;
	interface Drop {
		x: number;
		endY: number;
		child: ChildCenter | null;
	}
	const drops: Drop[] = [
		{ x: fork.midX, endY: fork.marriageY, child: null },
		...fork.childCenters.map((c) => ({ x: c.x, endY: c.topY, child: c }))
	];
	const leftDrop = drops.find((d) => d.x === left);
	const rightDrop = [...drops].reverse().find((d) => d.x === right && d !== leftDrop);
	const width = right - left;
	const strokes: string[] = [];
	const used = new Set<Drop>();
	const band = `M${f(fork.midX)} ${f(fork.marriageY)}L${f(fork.midX)} ${f(y)}M${f(left)} ${f(y)}L${f(right)} ${f(y)}`;
	if (width > 0 && leftDrop && rightDrop) {
		const r = Math.min(
			CORNER_RADIUS,
			width / 2,
			Math.abs(leftDrop.endY - y),
			Math.abs(rightDrop.endY - y)
		);
		if (r > 0.5) {
			const ld = Math.sign(leftDrop.endY - y);
			const rd = Math.sign(rightDrop.endY - y);
			strokes.push(
				`M${f(left)} ${f(leftDrop.endY)}L${f(left)} ${f(y + ld * r)}` +
					`Q${f(left)} ${f(y)} ${f(left + r)} ${f(y)}` +
					`L${f(right - r)} ${f(y)}` +
					`Q${f(right)} ${f(y)} ${f(right)} ${f(y + rd * r)}` +
					`L${f(right)} ${f(rightDrop.endY)}`
			);
			used.add(leftDrop);
			used.add(rightDrop);
		}
	}
	if (used.size === 0) {
		strokes.push(`M${f(left)} ${f(y)}L${f(right)} ${f(y)}`);
	}
	for (const d of drops) {
		if (!used.has(d)) {
			strokes.push(`M${f(d.x)} ${f(y)}L${f(d.x)} ${f(d.endY)}`);
		}
	}
	const childBands: ChildBand[] = [];
	const labels: LineLabel[] = [];
	for (const c of fork.childCenters) {
		const edgeId = c.primaryEdgeId ?? id;
		childBands.push({
			path: `M${f(c.x)} ${f(y)}L${f(c.x)} ${f(c.topY)}`,
			childId: c.childId,
			edgeId
		});
		if (c.label !== '') {
			labels.push({ x: c.x, y: (y + c.topY) / 2, text: c.label, edgeId });
		}
	}
	return { type: 'fork', strokes, band, childBands, labels };
}

function staggeredX(cardX: number, index: number, total: number): number {
	const centre = cardX + HALF_W;
	return total <= 1 ? centre : centre - STAGGER_SPREAD / 2 + (STAGGER_SPREAD * index) / (total - 1);
}

/** How one line is drawn: by the first of hidden, fork, side lane and stepped line that applies. */
export function drawLine(
	line: { id: string; source: string; target: string },
	ends: LineEnds,
	layout: FamilyLayout
): LineDrawing {
	if (layout.nuclearFamilyHiddenIds.has(line.id)) {
		return { type: 'hidden' };
	}
	const fork = layout.nuclearFamilyPrimaries.get(line.id);
	if (fork) {
		return forkDrawing(line.id, fork);
	}
	const sp = layout.nodePosById.get(line.source);
	const tp = layout.nodePosById.get(line.target);
	const side = layout.horizEdgeLaneById.get(line.id);
	if (side && side.total >= 2 && sp && tp) {
		const y = ends.sourceY - SIDE_LANE_START - SIDE_LANE_STEP * side.index;
		const [x1, x2] = tp.x > sp.x ? [sp.x + CARD_WIDTH, tp.x] : [sp.x, tp.x + CARD_WIDTH];
		return {
			type: 'line',
			path: `M${f(x1)} ${f(y)}L${f(x2)} ${f(y)}`,
			labelX: (x1 + x2) / 2,
			labelY: y
		};
	}
	let { sourceX, targetX } = ends;
	const { sourceY, targetY } = ends;
	let centerY: number | undefined;
	if (sourceY < targetY) {
		const st = layout.vertEdgeStaggerById.get(line.id);
		if (st && sp && tp) {
			sourceX = staggeredX(sp.x, st.sourceIndex, st.sourceTotal);
			targetX = staggeredX(tp.x, st.targetIndex, st.targetTotal);
		}
		if (targetY - sourceY < MIN_LANE_SPAN) {
			centerY = (sourceY + targetY) / 2;
		} else {
			const top = sourceY + LANE_MARGIN;
			const bottom = targetY - LANE_MARGIN;
			const lane = layout.childLaneByTarget.get(line.target);
			centerY =
				!lane || lane.total <= 1
					? (top + bottom) / 2
					: top + ((bottom - top) * lane.index) / (lane.total - 1);
		}
	}
	const [path, labelX, labelY] = getSmoothStepPath({
		sourceX,
		sourceY,
		sourcePosition: ends.sourcePosition,
		targetX,
		targetY,
		targetPosition: ends.targetPosition,
		borderRadius: CORNER_RADIUS,
		offset: 0,
		centerY
	});
	return { type: 'line', path, labelX, labelY };
}

/** The style of a line's kind; any other kind value takes the parent style. */
export function lineStyle(data: unknown): {
	color: string;
	width: number;
	dash: string | null;
	underlay: boolean;
} {
	switch (lineKind(data)) {
		case 'spouse':
			return { color: '#c8a05c', width: 2.5, dash: null, underlay: true };
		case 'sibling':
			return { color: '#6b6560', width: 2, dash: '6 4', underlay: false };
		case 'other':
			return { color: '#9a9089', width: 1.5, dash: '2 3', underlay: false };
		case 'parent':
			return { color: '#6b6560', width: 2, dash: null, underlay: false };
	}
}

/**
 * The lines deleted with a line from the relationship panel: for the drawn or a hidden line of a
 * family group, every parent line into the same child; otherwise the line alone.
 */
export function linesDeletedWith(
	id: string,
	lines: readonly LayoutLine[],
	layout: FamilyLayout
): Set<string> {
	const line = lines.find((l) => l.id === id);
	if (!line) {
		return new Set();
	}
	if (!layout.nuclearFamilyPrimaries.has(id) && !layout.nuclearFamilyHiddenIds.has(id)) {
		return new Set([id]);
	}
	const out = new Set([id]);
	for (const l of lines) {
		if (l.target === line.target && isParentLine(l)) {
			out.add(l.id);
		}
	}
	return out;
}

export const EMPTY_LAYOUT: FamilyLayout = computeLayout([], []);
