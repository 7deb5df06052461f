// The flow charts page: the chart list, the open chart's diagram, its saving 500 ms after the last
// change, and the page's remembered view, open chart and list panel. A pending save is written at
// once when another chart opens and when the page or view is left, so no change is lost.
import { clearProjectTimeout, projectTimeout } from '$lib/api/project-scope';
import {
	createFlowchart,
	deleteFlowchart,
	getFlowchart,
	getProjectSetting,
	listFlowcharts,
	renameFlowchart,
	setProjectSetting,
	updateFlowchartData
} from '$lib/api';
import type { FlowchartSummary } from '$lib/api/records';
import type { Edge, Node } from '@xyflow/svelte';
import {
	DEFAULT_VIEWPORT,
	nextChartName,
	readDiagram,
	writeDiagram,
	type DiagramItem,
	type Viewport
} from '$lib/flowcharts/diagram';
import { showToast } from '$lib/stores/toasts.svelte';

export type FlowchartsView = 'characters' | 'freeform';
export const SAVE_DELAY_MS = 500;

export class FlowchartsStore {
	view = $state<FlowchartsView>('characters');
	charts = $state<FlowchartSummary[]>([]);
	activeId = $state<number | null>(null);
	listOpen = $state(false);
	nodes = $state.raw<Node[]>([]);
	edges = $state.raw<Edge[]>([]);
	viewport = $state<Viewport>({ ...DEFAULT_VIEWPORT });
	/** Bumped whenever a chart's diagram is applied, so the canvas is built anew. */
	loadCount = $state(0);
	ready = $state(false);

	private suppress = false;
	private timer: ReturnType<typeof setTimeout> | null = null;
	/** The chart the pending save belongs to: a save never lands in another chart. */
	private pendingFor: number | null = null;

	get activeChart(): FlowchartSummary | null {
		return this.charts.find((c) => c.id === this.activeId) ?? null;
	}

	async start(): Promise<void> {
		const view = await getProjectSetting('flowcharts_view').catch(() => null);
		if (view === 'characters' || view === 'freeform') {
			this.view = view;
		}
		const active = await getProjectSetting('flowcharts_active_id').catch(() => null);
		const remembered =
			typeof active === 'string' && /^-?\d+$/.test(active.trim()) ? Number(active) : null;
		await this.refresh();
		if (remembered !== null && this.charts.some((c) => c.id === remembered)) {
			await this.open(remembered);
		} else if (this.charts.length > 0) {
			await this.open(this.charts[0].id);
		}
		const listOpen = await getProjectSetting('flowcharts_list_open').catch(() => null);
		this.listOpen = listOpen === '1';
		this.ready = true;
		this.writeSetting('flowcharts_view', this.view);
		if (this.activeId !== null) {
			this.writeSetting('flowcharts_active_id', String(this.activeId));
		}
		this.writeSetting('flowcharts_list_open', this.listOpen ? '1' : '0');
	}

	private writeSetting(key: string, value: string): void {
		if (!this.ready) {
			return;
		}
		setProjectSetting(key, value).catch(() => {});
	}

	setView(view: FlowchartsView): void {
		if (view === this.view) {
			return;
		}
		if (view !== 'freeform') {
			void this.flush();
		}
		this.view = view;
		this.writeSetting('flowcharts_view', view);
	}

	setListOpen(open: boolean): void {
		this.listOpen = open;
		this.writeSetting('flowcharts_list_open', open ? '1' : '0');
	}

	async refresh(openFirst = false): Promise<void> {
		try {
			this.charts = await listFlowcharts();
		} catch (err) {
			console.error('[flowcharts] list failed:', err);
			return;
		}
		if (openFirst && this.charts.length > 0 && this.activeId === null) {
			await this.open(this.charts[0].id);
		} else if (this.activeId !== null && !this.charts.some((c) => c.id === this.activeId)) {
			this.closeChart();
		}
	}

	private closeChart(): void {
		this.cancelTimer();
		this.activeId = null;
		this.suppress = true;
		this.nodes = [];
		this.edges = [];
		queueMicrotask(() => (this.suppress = false));
	}

	async open(id: number): Promise<void> {
		if (id === this.activeId) {
			return;
		}
		await this.flush();
		this.activeId = id;
		this.writeSetting('flowcharts_active_id', String(id));
		this.suppress = true;
		// Whatever was shown belongs to the previous chart: clear it so a failed load never
		// saves it into this one.
		this.nodes = [];
		this.edges = [];
		try {
			const chart = await getFlowchart(id);
			if (this.activeId !== id) {
				return;
			}
			const d = readDiagram(chart.data);
			this.nodes = d.nodes as unknown as Node[];
			this.edges = d.edges as unknown as Edge[];
			this.viewport = d.viewport;
		} catch (err) {
			console.error('[flowcharts] load failed:', err);
			showToast('Failed to load chart', 'error');
			this.viewport = { ...DEFAULT_VIEWPORT };
		} finally {
			this.loadCount++;
			queueMicrotask(() => (this.suppress = false));
		}
	}

	/** Called on every change of nodes, edges or viewport. */
	changed(): void {
		if (this.suppress || this.activeId === null) {
			return;
		}
		this.cancelTimer();
		this.pendingFor = this.activeId;
		this.timer = projectTimeout(() => {
			this.timer = null;
			void this.save();
		}, SAVE_DELAY_MS);
	}

	setNodes(nodes: Node[]): void {
		this.nodes = nodes;
		this.changed();
	}

	setEdges(edges: Edge[]): void {
		this.edges = edges;
		this.changed();
	}

	private cancelTimer(): void {
		clearProjectTimeout(this.timer);
		this.timer = null;
	}

	/** Writes a pending change now; does nothing when none is pending. */
	async flush(): Promise<void> {
		if (this.timer === null) {
			return;
		}
		this.cancelTimer();
		await this.save();
	}

	private async save(): Promise<void> {
		const id = this.pendingFor;
		this.pendingFor = null;
		if (id === null || id !== this.activeId) {
			return;
		}
		// Measured for the benchmark: serialising the diagram and storing it.
		const started = performance.now();
		const text = writeDiagram({
			nodes: this.nodes as unknown as DiagramItem[],
			edges: this.edges as unknown as DiagramItem[],
			viewport: { x: this.viewport.x, y: this.viewport.y, zoom: this.viewport.zoom }
		});
		try {
			await updateFlowchartData(id, text);
			performance.measure('tlw-flowchart-save', { start: started });
		} catch (err) {
			console.error('[flowcharts] save failed:', err);
		}
	}

	async create(): Promise<void> {
		let id: number;
		try {
			id = await createFlowchart(nextChartName(this.charts.map((c) => c.name)));
		} catch (err) {
			console.error('[flowcharts] create failed:', err);
			showToast('Failed to create chart', 'error');
			return;
		}
		await this.refresh();
		await this.open(id);
	}

	async rename(id: number, text: string): Promise<void> {
		const name = text.trim();
		if (name === '') {
			return;
		}
		try {
			await renameFlowchart(id, name);
		} catch (err) {
			console.error('[flowcharts] rename failed:', err);
			showToast('Failed to rename chart', 'error');
			return;
		}
		await this.refresh();
	}

	async remove(id: number): Promise<void> {
		try {
			await deleteFlowchart(id);
		} catch (err) {
			console.error('[flowcharts] delete failed:', err);
			showToast('Failed to delete chart', 'error');
			return;
		}
		if (id === this.activeId) {
			this.closeChart();
		}
		await this.refresh(true);
	}
}
