// The editing state of a flow chart's lines: the selected bend (one for the whole chart), bends
// made, dragged and removed, and the line settings dialog with the snapshot its Cancel restores.
// Lines change in the page's edge list; saving goes through the page's normal delayed save.
import { getContext, setContext } from 'svelte';
import type { Edge } from '@xyflow/svelte';
import type { Point } from '$lib/flowcharts/line-geometry';
import {
	restoreSnapshot,
	takeSnapshot,
	waypoints,
	withBendInserted,
	withBendMoved,
	withBendRemoved,
	withData,
	withDirection,
	withLabelSaved,
	type Direction,
	type Line,
	type LineSnapshot
} from '$lib/flowcharts/line-edit';

/** What the line editor needs of the page's chart. */
export interface ChartEdges {
	edges: Edge[];
	viewport: { x: number; y: number; zoom: number };
	setEdges(edges: Edge[]): void;
	changed(): void;
}

export interface SelectedBend {
	edgeId: string;
	index: number;
}

function isEditable(target: EventTarget | null): boolean {
	if (!(target instanceof HTMLElement)) {
		return false;
	}
	return (
		target.isContentEditable ||
		target.tagName === 'INPUT' ||
		target.tagName === 'TEXTAREA' ||
		target.tagName === 'SELECT'
	);
}

export class LineEditor {
	selectedWaypoint = $state<SelectedBend | null>(null);
	dialog = $state<LineSnapshot | null>(null);
	constructor(private chart: ChartEdges) {}

	line(id: string): Line | null {
		return (this.chart.edges.find((e) => e.id === id) as Line | undefined) ?? null;
	}

	private update(id: string, change: (line: Line) => Line, save: boolean): void {
		const edges = this.chart.edges.map((e) => (e.id === id ? (change(e as Line) as Edge) : e));
		if (save) {
			this.chart.setEdges(edges);
		} else {
			this.chart.edges = edges;
		}
	}

	/** Drops the selected bend when its line is gone, no longer selected or lost the bend. */
	sync(): void {
		const sel = this.selectedWaypoint;
		if (sel === null) {
			return;
		}
		const line = this.line(sel.edgeId);
		if (!line || !line.selected || sel.index >= waypoints(line).length) {
			this.selectedWaypoint = null;
		}
	}

	/** A pointer position in flow coordinates, unsnapped, given the canvas's box on screen. */
	flowPoint(clientX: number, clientY: number, pane: { left: number; top: number }): Point {
		const vp = this.chart.viewport;
		return { x: (clientX - pane.left - vp.x) / vp.zoom, y: (clientY - pane.top - vp.y) / vp.zoom };
	}

	clearBend(): void {
		this.selectedWaypoint = null;
	}

	/** A press on a segment's bend handle: a new bend at `index`, selected, ready to drag. */
	startNewBend(edgeId: string, index: number, p: Point): void {
		this.update(edgeId, (l) => withBendInserted(l, index, p), false);
		this.selectedWaypoint = { edgeId, index };
	}

	/** A press on a bend marker: that bend selected, ready to drag. */
	startMoveBend(edgeId: string, index: number): void {
		this.selectedWaypoint = { edgeId, index };
	}

	dragBend(edgeId: string, index: number, p: Point): void {
		this.update(edgeId, (l) => withBendMoved(l, index, p), false);
	}

	/** The pointer was released: a made or moved bend is saved then, not at every move. */
	endDrag(changed: boolean): void {
		if (changed) {
			this.chart.changed();
		}
	}

	/**
	 * The page's key handler, run in the capture phase before the canvas sees the key: Escape
	 * clears the selected bend; Backspace or Delete removes it and goes no further, so the line
	 * itself stays. Keys typed into a field are left alone.
	 */
	onKey(e: KeyboardEvent): void {
		const sel = this.selectedWaypoint;
		if (sel === null || this.dialog !== null || isEditable(e.target)) {
			return;
		}
		if (e.key === 'Escape') {
			this.selectedWaypoint = null;
		} else if (e.key === 'Backspace' || e.key === 'Delete') {
			e.preventDefault();
			e.stopImmediatePropagation();
			this.selectedWaypoint = null;
			this.update(sel.edgeId, (l) => withBendRemoved(l, sel.index), true);
		}
	}

	/** Opens the line settings dialog; nothing for the line already open or a missing line. */
	openDialog(edgeId: string): void {
		if (this.dialog?.edgeId === edgeId) {
			return;
		}
		const line = this.line(edgeId);
		if (line) {
			this.dialog = takeSnapshot(line);
		}
	}

	private changeOpen(change: (line: Line) => Line): void {
		if (this.dialog) {
			this.update(this.dialog.edgeId, change, true);
		}
	}

	setLabel(text: string): void {
		this.changeOpen((l) => withData(l, { label: text }));
	}

	setLabelPosition(position: number): void {
		this.changeOpen((l) => withData(l, { labelPosition: position }));
	}

	setDirection(dir: Direction): void {
		this.changeOpen((l) => withDirection(l, dir));
	}

	removeLabel(): void {
		this.changeOpen((l) => withData(l, { label: '' }));
		this.dialog = null;
	}

	cancel(): void {
		const snap = this.dialog;
		if (snap) {
			this.changeOpen((l) => restoreSnapshot(l, snap));
		}
		this.dialog = null;
	}

	save(): void {
		const line = this.dialog ? this.line(this.dialog.edgeId) : null;
		if (line && withLabelSaved(line) !== line) {
			this.changeOpen(withLabelSaved);
		}
		this.dialog = null;
	}
}

const CONTEXT = Symbol('flowchart-lines');

/** Gives the canvas's lines the editor of their chart. */
export function setLineEditor(editor: LineEditor): void {
	setContext(CONTEXT, editor);
}

export function getLineEditor(): LineEditor {
	return getContext<LineEditor>(CONTEXT);
}
