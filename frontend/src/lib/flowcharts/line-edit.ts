// Reading and changing one flow chart line: its label, label position and bends inside "data",
// its direction as the two arrowheads, and the snapshot the line settings dialog restores on
// Cancel. Every change returns a new line; the line given is never mutated.
import { parseLabelPosition, type Point } from './line-geometry';

/** A line as the canvas keeps it; fields this module does not know are carried along. */
export interface Line {
	id: string;
	data?: Record<string, unknown>;
	markerStart?: unknown;
	markerEnd?: unknown;
	[key: string]: unknown;
}

export type Direction = 'none' | 'forward' | 'backward' | 'both';

/** The arrowhead stored on an arrowed end: closed, filled, in the line colour. */
export const ARROW = Object.freeze({
	type: 'arrowclosed',
	color: '#6b6560',
	width: 33,
	height: 33
});

function present(marker: unknown): boolean {
	return marker !== undefined && marker !== null;
}

export function direction(line: Line): Direction {
	const start = present(line.markerStart);
	const end = present(line.markerEnd);
	if (start && end) {
		return 'both';
	}
	if (end) {
		return 'forward';
	}
	return start ? 'backward' : 'none';
}

/** The line with the arrows of `dir`; an end without an arrow has no marker field at all. */
export function withDirection<L extends Line>(line: L, dir: Direction): L {
	const rest: Line = { ...line };
	delete rest.markerStart;
	delete rest.markerEnd;
	if (dir === 'backward' || dir === 'both') {
		rest.markerStart = { ...ARROW };
	}
	if (dir === 'forward' || dir === 'both') {
		rest.markerEnd = { ...ARROW };
	}
	return rest as L;
}

function isPoint(v: unknown): v is Point {
	if (typeof v !== 'object' || v === null) {
		return false;
	}
	const p = v as Record<string, unknown>;
	return (
		typeof p.x === 'number' &&
		Number.isFinite(p.x) &&
		typeof p.y === 'number' &&
		Number.isFinite(p.y)
	);
}

function dataOf(line: Line): Record<string, unknown> {
	const d = line.data;
	return typeof d === 'object' && d !== null && !Array.isArray(d) ? d : {};
}

/** The bends from source to target; entries that are not points are skipped. */
export function waypoints(line: Line): Point[] {
	const w = dataOf(line).waypoints;
	return Array.isArray(w) ? w.filter(isPoint).map((p) => ({ x: p.x, y: p.y })) : [];
}

export function labelOf(line: Line): string {
	const l = dataOf(line).label;
	return typeof l === 'string' ? l : '';
}

export function labelPositionOf(line: Line): number {
	return parseLabelPosition(dataOf(line).labelPosition);
}

/** The line with `patch` merged into its "data" (created when the line has none). */
export function withData<L extends Line>(line: L, patch: Record<string, unknown>): L {
	return { ...line, data: { ...dataOf(line), ...patch } };
}

export function withBendInserted<L extends Line>(line: L, index: number, p: Point): L {
	const w = waypoints(line);
	const at = Math.max(0, Math.min(index, w.length));
	w.splice(at, 0, { x: p.x, y: p.y });
	return withData(line, { waypoints: w });
}

export function withBendMoved<L extends Line>(line: L, index: number, p: Point): L {
	const w = waypoints(line);
	if (index < 0 || index >= w.length) {
		return line;
	}
	w[index] = { x: p.x, y: p.y };
	return withData(line, { waypoints: w });
}

export function withBendRemoved<L extends Line>(line: L, index: number): L {
	const w = waypoints(line);
	if (index < 0 || index >= w.length) {
		return line;
	}
	w.splice(index, 1);
	return withData(line, { waypoints: w });
}

/** What the line settings dialog restores on Cancel. */
export interface LineSnapshot {
	edgeId: string;
	snapshotLabel: string;
	snapshotPosition: number;
	snapshotMarkerStart: unknown;
	snapshotMarkerEnd: unknown;
}

export function takeSnapshot(line: Line): LineSnapshot {
	return {
		edgeId: line.id,
		snapshotLabel: labelOf(line),
		snapshotPosition: labelPositionOf(line),
		snapshotMarkerStart: line.markerStart ?? null,
		snapshotMarkerEnd: line.markerEnd ?? null
	};
}

/** The line as it was when the snapshot was taken (the position as its parsed number). */
export function restoreSnapshot<L extends Line>(line: L, snap: LineSnapshot): L {
	const out: Line = withData(line, {
		label: snap.snapshotLabel,
		labelPosition: snap.snapshotPosition
	});
	delete out.markerStart;
	delete out.markerEnd;
	if (present(snap.snapshotMarkerStart)) {
		out.markerStart = snap.snapshotMarkerStart;
	}
	if (present(snap.snapshotMarkerEnd)) {
		out.markerEnd = snap.snapshotMarkerEnd;
	}
	return out as L;
}

/** The line after "Save": the label trimmed, written only when that changes it. */
export function withLabelSaved<L extends Line>(line: L): L {
	const label = labelOf(line);
	const trimmed = label.trim();
	return trimmed === label ? line : withData(line, { label: trimmed });
}
