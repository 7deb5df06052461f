// The geometry of a flow chart line: the arrowhead gap, the path without bends (the canvas's own
// Bézier) or through its bends (Catmull–Rom), the segment midpoints where new bends are made, and
// the label point along the straight polyline through the bends.
import { getBezierPath, Position } from '@xyflow/svelte';

export interface Point {
	x: number;
	y: number;
}

export const ARROW_GAP = 4;
const CURVATURE = 0.25;

const OUTWARD: Record<Position, Point> = {
	[Position.Top]: { x: 0, y: -1 },
	[Position.Right]: { x: 1, y: 0 },
	[Position.Bottom]: { x: 0, y: 1 },
	[Position.Left]: { x: -1, y: 0 }
};

export interface LineEnds {
	source: Point;
	sourceSide: Position;
	target: Point;
	targetSide: Position;
	arrowAtSource: boolean;
	arrowAtTarget: boolean;
}

/** A line end: the point the curve reaches and the unit direction it arrives in. */
export interface LineEnd {
	tip: Point;
	dir: Point;
}

export interface LinePath {
	path: string;
	/** Where a new bend may be made, one per segment, with the segment's index. */
	midpoints: (Point & { index: number })[];
	/** The two ends, each with the direction pointing out of the curve (where an arrow points). */
	start: LineEnd;
	end: LineEnd;
}

function shiftOut(p: Point, side: Position, arrow: boolean): Point {
	if (!arrow) {
		return p;
	}
	const d = OUTWARD[side];
	return { x: p.x + d.x * ARROW_GAP, y: p.y + d.y * ARROW_GAP };
}

function toward(p: Point, q: Point, arrow: boolean): Point {
	const dx = q.x - p.x;
	const dy = q.y - p.y;
	const len = Math.hypot(dx, dy);
	if (!arrow || len === 0) {
		return p;
	}
	return { x: p.x + (dx / len) * ARROW_GAP, y: p.y + (dy / len) * ARROW_GAP };
}

/** The path of a line with no bends: the canvas's Bézier between the shifted ends. */
export function noBendPath(ends: LineEnds): LinePath {
	const s = shiftOut(ends.source, ends.sourceSide, ends.arrowAtSource);
	const t = shiftOut(ends.target, ends.targetSide, ends.arrowAtTarget);
	const [path, labelX, labelY] = getBezierPath({
		sourceX: s.x,
		sourceY: s.y,
		sourcePosition: ends.sourceSide,
		targetX: t.x,
		targetY: t.y,
		targetPosition: ends.targetSide,
		curvature: CURVATURE
	});
	const into = (side: Position) => ({ x: 0 - OUTWARD[side].x, y: 0 - OUTWARD[side].y });
	return {
		path,
		midpoints: [{ x: labelX, y: labelY, index: 0 }],
		start: { tip: s, dir: into(ends.sourceSide) },
		end: { tip: t, dir: into(ends.targetSide) }
	};
}

/** The unit vector from `from` to `to`, or from `fallback` when the two coincide. */
function unit(from: Point, to: Point, fallback: Point): Point {
	for (const a of [from, fallback]) {
		const dx = to.x - a.x;
		const dy = to.y - a.y;
		const len = Math.hypot(dx, dy);
		if (len > 0) {
			return { x: dx / len, y: dy / len };
		}
	}
	return { x: 1, y: 0 };
}

/** The Catmull–Rom control points of each segment through `points`. */
export function catmullRomControls(points: readonly Point[]): [Point, Point][] {
	const out: [Point, Point][] = [];
	for (let k = 0; k + 1 < points.length; k++) {
		const p0 = points[k - 1] ?? points[k];
		const p1 = points[k];
		const p2 = points[k + 1];
		const p3 = points[k + 2] ?? points[k + 1];
		out.push([
			{ x: p1.x + (p2.x - p0.x) / 6, y: p1.y + (p2.y - p0.y) / 6 },
			{ x: p2.x - (p3.x - p1.x) / 6, y: p2.y - (p3.y - p1.y) / 6 }
		]);
	}
	return out;
}

/** The path through the bends, with the arrowed ends moved toward their nearest bend. */
export function bentPath(ends: LineEnds, bends: readonly Point[]): LinePath {
	const first = toward(ends.source, bends[0], ends.arrowAtSource);
	const last = toward(ends.target, bends[bends.length - 1], ends.arrowAtTarget);
	const points = [first, ...bends, last];
	const controls = catmullRomControls(points);
	let path = `M ${points[0].x},${points[0].y}`;
	const midpoints: LinePath['midpoints'] = [];
	controls.forEach(([c1, c2], k) => {
		const a = points[k];
		const b = points[k + 1];
		path += ` C ${c1.x},${c1.y} ${c2.x},${c2.y} ${b.x},${b.y}`;
		midpoints.push({
			x: (a.x + 3 * c1.x + 3 * c2.x + b.x) / 8,
			y: (a.y + 3 * c1.y + 3 * c2.y + b.y) / 8,
			index: k
		});
	});
	const n = points.length - 1;
	return {
		path,
		midpoints,
		start: { tip: points[0], dir: unit(controls[0][0], points[0], points[1]) },
		end: { tip: points[n], dir: unit(controls[n - 1][1], points[n], points[n - 1]) }
	};
}

const ARROW_LENGTH = 8;
const ARROW_HALF_WIDTH = 6;

/** A closed, filled arrowhead whose tip is the line end, pointing the way the line arrives. */
export function arrowHeadPath(end: LineEnd): string {
	const { tip, dir } = end;
	const bx = tip.x - dir.x * ARROW_LENGTH;
	const by = tip.y - dir.y * ARROW_LENGTH;
	const nx = -dir.y * ARROW_HALF_WIDTH;
	const ny = dir.x * ARROW_HALF_WIDTH;
	const r = (v: number) => Math.round(v * 100) / 100;
	return `M ${r(tip.x)},${r(tip.y)} L ${r(bx + nx)},${r(by + ny)} L ${r(bx - nx)},${r(by - ny)} Z`;
}

export function linePath(ends: LineEnds, bends: readonly Point[]): LinePath {
	return bends.length === 0 ? noBendPath(ends) : bentPath(ends, bends);
}

/** The point at fraction `t` of the straight polyline through `points` (the unshifted ends and bends). */
export function pointAlong(points: readonly Point[], t: number): Point {
	const lengths = points.slice(1).map((p, i) => Math.hypot(p.x - points[i].x, p.y - points[i].y));
	const total = lengths.reduce((a, b) => a + b, 0);
	if (total === 0 || lengths.length === 0) {
		return { ...points[0] };
	}
	const want = t * total;
	let q = 0;
	for (let i = 0; i < lengths.length; i++) {
		const len = lengths[i];
		if (want <= q + len || i === lengths.length - 1) {
			const f = len === 0 ? 0 : (want - q) / len;
			const a = points[i];
			const b = points[i + 1];
			return { x: a.x + (b.x - a.x) * f, y: a.y + (b.y - a.y) * f };
		}
		q += len;
	}
	return { ...points[points.length - 1] };
}

/** "labelPosition": a number clamped to 0..1, "start" 0.1, "end" 0.9, anything else 0.5. */
export function parseLabelPosition(v: unknown): number {
	if (typeof v === 'number' && Number.isFinite(v)) {
		return Math.min(1, Math.max(0, v));
	}
	if (v === 'start') {
		return 0.1;
	}
	if (v === 'end') {
		return 0.9;
	}
	return 0.5;
}
