// What a family tree and a flow chart have in common: a list of named diagrams, the one open, its
// cards, lines and viewport, and its saving 500 ms after the author's last change. A pending save
// belongs to the diagram it was made in: it is written at once when another diagram opens, when
// the view is left, and when the window leaves the project. Loading a
// diagram never schedules a save by itself. The family tree and flow chart stores each hold one of
// these and add their own rules through the source they give it.
import { PendingSave } from '$lib/api/pending-save';
import { getProjectSetting, setProjectSetting } from '$lib/api';
import { showToast } from '$lib/stores/toasts.svelte';
import type { Edge, Node } from '@xyflow/svelte';
import { DEFAULT_VIEWPORT, forNewCanvas, type Viewport } from '$lib/flowcharts/diagram';

export const SAVE_DELAY_MS = 500;

export interface DiagramSummary {
	id: number;
	name: string;
}

/** One diagram as the canvas shows it. */
export interface Drawing {
	nodes: Node[];
	edges: Edge[];
	viewport: Viewport;
}

export type DiagramAction = 'create' | 'rename' | 'remove';

/** The commands and rules of one kind of diagram. */
export interface DiagramSource<S extends DiagramSummary> {
	list(): Promise<S[]>;
	/** Reads a stored diagram; throws when it cannot be read. */
	read(id: number): Promise<Drawing>;
	write(id: number, drawing: Drawing): Promise<unknown>;
	create(name: string): Promise<number>;
	rename(id: number, name: string): Promise<unknown>;
	remove(id: number): Promise<unknown>;
	/** Tells the author that one of the list's commands failed. */
	failed(action: DiagramAction, err: unknown): void;
	/** The console lines for a failed list, load and save, and the toast of a failed load. */
	messages: { list: string; load: string; save: string; loadToast: string };
	/** The project setting that remembers the open diagram. */
	activeKey: string;
	/**
	 * Whether a diagram that failed to load may still be edited and saved over. When not, nothing
	 * is saved into it until it has been read whole.
	 */
	editableAfterFailedLoad: boolean;
}

/** Reads a project setting; a failure reads as no value. */
export function readSetting(key: string): Promise<unknown> {
	return getProjectSetting(key).catch(() => null);
}

/** The diagram id a setting remembers, or null when it holds no whole number. */
export function rememberedId(value: unknown): number | null {
	return typeof value === 'string' && /^-?\d+$/.test(value.trim()) ? Number(value) : null;
}

export class DiagramStore<S extends DiagramSummary> {
	items = $state<S[]>([]);
	activeId = $state<number | null>(null);
	nodes = $state.raw<Node[]>([]);
	edges = $state.raw<Edge[]>([]);
	viewport = $state<Viewport>({ ...DEFAULT_VIEWPORT });
	/** A diagram is being read: nothing the canvas reports now is the author's change. */
	loading = $state(false);
	/** The open diagram could not be read. */
	loadFailed = $state(false);
	/** Start-up has finished; settings are written only from then on. */
	ready = $state(false);
	/** Bumped whenever a diagram is applied, so the canvas is built anew. */
	loadCount = $state(0);

	/** The diagram whose drawing is shown and may be saved. */
	private loadedFor: number | null = null;
	/** Holds the id of the diagram changed: a save never lands in another one. */
	private readonly pending: PendingSave<number>;

	constructor(private readonly source: DiagramSource<S>) {
		this.pending = new PendingSave({
			delayMs: SAVE_DELAY_MS,
			write: (id) => this.save(id),
			onError: (err) => console.error(source.messages.save, err)
		});
	}

	get active(): S | null {
		return this.items.find((d) => d.id === this.activeId) ?? null;
	}

	/** Whether the open diagram may be changed and saved. */
	get editable(): boolean {
		return this.activeId !== null && this.loadedFor === this.activeId;
	}

	writeSetting(key: string, value: string): void {
		if (!this.ready) {
			return;
		}
		setProjectSetting(key, value).catch(() => {});
	}

	/** Lists the diagrams again; closes the open one when it is gone. False when listing failed. */
	async refresh(): Promise<boolean> {
		try {
			this.items = await this.source.list();
		} catch (err) {
			console.error(this.source.messages.list, err);
			return false;
		}
		if (this.activeId !== null && !this.items.some((d) => d.id === this.activeId)) {
			this.close();
		}
		return true;
	}

	/** Opens the remembered diagram when it still exists, else the first one, if any. */
	async openRemembered(value: unknown): Promise<void> {
		const remembered = rememberedId(value);
		if (remembered !== null && this.items.some((d) => d.id === remembered)) {
			await this.open(remembered);
		} else if (this.items.length > 0) {
			await this.open(this.items[0].id);
		}
	}

	/** Opens a diagram, first writing a pending save; `again` reads the open one anew. */
	async open(id: number, again = false): Promise<void> {
		if (id === this.activeId && !again) {
			return;
		}
		await this.flush();
		if (id !== this.activeId) {
			this.activeId = id;
			this.writeSetting(this.source.activeKey, String(id));
		}
		this.loading = true;
		this.loadFailed = false;
		this.loadedFor = null;
		// What was shown belongs to the previous diagram: clear it so nothing of it lands in this one.
		this.nodes = [];
		this.edges = [];
		try {
			const drawing = await this.source.read(id);
			if (this.activeId !== id) {
				return;
			}
			this.nodes = drawing.nodes;
			this.edges = drawing.edges;
			this.viewport = drawing.viewport;
			this.loadedFor = id;
		} catch (err) {
			console.error(this.source.messages.load, err);
			this.loadFailed = true;
			showToast(this.source.messages.loadToast, 'error');
			this.viewport = { ...DEFAULT_VIEWPORT };
			if (this.source.editableAfterFailedLoad && this.activeId === id) {
				this.loadedFor = id;
			}
		} finally {
			this.loadCount++;
			queueMicrotask(() => (this.loading = false));
		}
	}

	/** No diagram is open any more; a pending save is dropped. */
	close(): void {
		this.pending.cancel();
		this.activeId = null;
		this.loadedFor = null;
		this.loadFailed = false;
		this.nodes = [];
		this.edges = [];
	}

	/**
	 * A canvas is built for the open diagram (after every read, and when the view shows it again):
	 * it gets the cards and lines without what an earlier canvas noted on them. Nothing is saved.
	 */
	handToNewCanvas(): void {
		const fresh = forNewCanvas(this.nodes, this.edges);
		this.nodes = fresh.nodes;
		this.edges = fresh.edges;
	}

	/** Called after every change of cards, lines or viewport made by the author. */
	changed(): void {
		if (this.loading || !this.editable) {
			return;
		}
		this.pending.schedule(this.activeId as number);
	}

	setNodes(nodes: Node[]): void {
		this.nodes = nodes;
		this.changed();
	}

	setEdges(edges: Edge[]): void {
		this.edges = edges;
		this.changed();
	}

	/** Writes a pending change now, and waits for a save already under way. */
	flush(): Promise<void> {
		return this.pending.flush();
	}

	private async save(id: number): Promise<void> {
		if (id !== this.activeId || id !== this.loadedFor) {
			return;
		}
		await this.source.write(id, {
			nodes: this.nodes,
			edges: this.edges,
			viewport: this.viewport
		});
	}

	/** Creates a diagram named `name`, lists again and opens it; false when it was not created. */
	async create(name: string): Promise<boolean> {
		let id: number;
		try {
			id = await this.source.create(name);
		} catch (err) {
			this.source.failed('create', err);
			return false;
		}
		await this.refresh();
		await this.open(id);
		return true;
	}

	/** Renames to the trimmed text; a text of spaces only changes nothing. */
	async rename(id: number, text: string): Promise<void> {
		const name = text.trim();
		if (name === '') {
			return;
		}
		try {
			await this.source.rename(id, name);
		} catch (err) {
			this.source.failed('rename', err);
			return;
		}
		await this.refresh();
	}

	/** Deletes a diagram; when none is open afterwards, the first one listed opens. */
	async remove(id: number): Promise<boolean> {
		try {
			await this.source.remove(id);
		} catch (err) {
			this.source.failed('remove', err);
			return false;
		}
		if (id === this.activeId) {
			this.close();
		}
		if ((await this.refresh()) && this.activeId === null && this.items.length > 0) {
			await this.open(this.items[0].id);
		}
		return true;
	}
}
