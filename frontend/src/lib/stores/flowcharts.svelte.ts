// The flow charts page: the chart list, the open chart's diagram, its saving 500 ms after the last
// change, the page's remembered view, open chart and list panel, and the card being edited. A
// pending save is written at once when another chart opens and when the page or view is left, so
// no change is lost.
import {
	createFlowchart,
	deleteFlowchart,
	getFlowchart,
	listFlowcharts,
	renameFlowchart,
	updateFlowchartData
} from '$lib/api';
import type { FlowchartSummary } from '$lib/api/records';
import type { Edge, Node } from '@xyflow/svelte';
import {
	newCard,
	newCardId,
	nextChartName,
	readDiagram,
	writeDiagram,
	type CardContent,
	type DiagramItem
} from '$lib/flowcharts/diagram';
import { DiagramStore, readSetting } from '$lib/diagrams/store.svelte';
import { showToast } from '$lib/stores/toasts.svelte';

export type FlowchartsView = 'characters' | 'freeform';
export { SAVE_DELAY_MS } from '$lib/diagrams/store.svelte';

const FAILED = {
	create: ['[flowcharts] create failed:', 'Failed to create chart'],
	rename: ['[flowcharts] rename failed:', 'Failed to rename chart'],
	remove: ['[flowcharts] delete failed:', 'Failed to delete chart']
} as const;

export class FlowchartsStore {
	readonly diagrams = new DiagramStore<FlowchartSummary>({
		list: listFlowcharts,
		read: async (id) => {
			const d = readDiagram((await getFlowchart(id)).data);
			return {
				nodes: d.nodes as unknown as Node[],
				edges: d.edges as unknown as Edge[],
				viewport: d.viewport
			};
		},
		write: async (id, d) => {
			// Measured for the benchmark: serialising the diagram and storing it.
			const started = performance.now();
			const text = writeDiagram({
				nodes: d.nodes as unknown as DiagramItem[],
				edges: d.edges as unknown as DiagramItem[],
				viewport: { x: d.viewport.x, y: d.viewport.y, zoom: d.viewport.zoom }
			});
			await updateFlowchartData(id, text);
			performance.measure('tlw-flowchart-save', { start: started });
		},
		create: createFlowchart,
		rename: renameFlowchart,
		remove: deleteFlowchart,
		failed: (action, err) => {
			const [log, toast] = FAILED[action];
			console.error(log, err);
			showToast(toast, 'error');
		},
		messages: {
			list: '[flowcharts] list failed:',
			load: '[flowcharts] load failed:',
			save: '[flowcharts] save failed:',
			loadToast: 'Failed to load chart'
		},
		activeKey: 'flowcharts_active_id',
		// A chart that failed to load shows an empty canvas the author may draw on and save.
		editableAfterFailedLoad: true
	});
	view = $state<FlowchartsView>('characters');
	listOpen = $state(false);
	/** The card open in the card editor. */
	editingId = $state<string | null>(null);

	get editingCard(): Node | null {
		const id = this.editingId;
		return id === null ? null : (this.diagrams.nodes.find((n) => n.id === id) ?? null);
	}

	async start(): Promise<void> {
		const d = this.diagrams;
		const view = await readSetting('flowcharts_view');
		if (view === 'characters' || view === 'freeform') {
			this.view = view;
		}
		const active = await readSetting('flowcharts_active_id');
		await d.refresh();
		await d.openRemembered(active);
		this.listOpen = (await readSetting('flowcharts_list_open')) === '1';
		d.ready = true;
		d.writeSetting('flowcharts_view', this.view);
		if (d.activeId !== null) {
			d.writeSetting('flowcharts_active_id', String(d.activeId));
		}
		d.writeSetting('flowcharts_list_open', this.listOpen ? '1' : '0');
	}

	setView(view: FlowchartsView): void {
		if (view === this.view) {
			return;
		}
		if (view !== 'freeform') {
			void this.diagrams.flush();
		}
		this.view = view;
		this.diagrams.writeSetting('flowcharts_view', view);
	}

	setListOpen(open: boolean): void {
		this.listOpen = open;
		this.diagrams.writeSetting('flowcharts_list_open', open ? '1' : '0');
	}

	create(): Promise<boolean> {
		const d = this.diagrams;
		return d.create(nextChartName(d.items.map((c) => c.name)));
	}

	/** A new card 200 and 120 flow units in from the top-left corner of the visible area. */
	addCard(): void {
		const d = this.diagrams;
		d.setNodes([...d.nodes, newCard(d.viewport, newCardId()) as never]);
	}

	saveCard(id: string, content: CardContent): void {
		const d = this.diagrams;
		d.setNodes(d.nodes.map((n) => (n.id === id ? { ...n, data: { ...n.data, ...content } } : n)));
	}

	/** Deletes a card with its lines and closes its editor. */
	deleteCard(id: string): void {
		const d = this.diagrams;
		this.editingId = null;
		d.nodes = d.nodes.filter((n) => n.id !== id);
		d.setEdges(d.edges.filter((e) => e.source !== id && e.target !== id));
	}
}
