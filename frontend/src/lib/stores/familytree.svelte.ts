// The family tree view: the tree list, the open tree's cards and lines, the project's characters,
// the two panels and their remembered state, and the tree's saving 500 ms after the last change.
// A tree is opened (and so can be saved) only against a character list that loaded: reading keeps
// only the cards of current characters, so an empty list from a failed fetch would otherwise wipe
// the tree at its next save. A pending save is written at once when another tree opens and when
// the view, the page or the window is left.
import { clearProjectTimeout, projectTimeout } from '$lib/api/project-scope';
import {
	createEntity,
	createFamilyTree,
	deleteEntity,
	deleteFamilyTree,
	getEntities,
	getFamilyTree,
	getProjectSetting,
	listFamilyTrees,
	renameFamilyTree,
	setEntityAge,
	setEntitySubtitle,
	setProjectSetting,
	updateEntity,
	updateFamilyTreeData
} from '$lib/api';
import type { Entity, FamilyTreeSummary } from '$lib/api/records';
import { showCommandError } from '$lib/api/errors';
import { showToast } from '$lib/stores/toasts.svelte';
import type { Edge, Node } from '@xyflow/svelte';
import { DEFAULT_VIEWPORT, type DiagramItem, type Viewport } from '$lib/flowcharts/diagram';
import {
	checkConnection,
	clearOfLeftPanel,
	DEFAULT_COLOR,
	isDuplicateLine,
	newTreeCard,
	newTreeId,
	newTreeLine,
	nextTreeName,
	positionsOf,
	readTree,
	searchCharacters,
	writeTree,
	type Connection,
	type LineKind,
	type Point
} from '$lib/familytree/tree';
import { computeLayout, linesDeletedWith } from '$lib/familytree/layout';
import { TwoClickConfirm } from '$lib/familytree/confirm.svelte';
import { familyShared } from '$lib/familytree/shared.svelte';

export const SAVE_DELAY_MS = 500;

const setting = (key: string) => getProjectSetting(key).catch(() => null);

export class FamilyTreeStore {
	trees = $state<FamilyTreeSummary[]>([]);
	activeId = $state<number | null>(null);
	nodes = $state.raw<Node[]>([]);
	edges = $state.raw<Edge[]>([]);
	viewport = $state<Viewport>({ ...DEFAULT_VIEWPORT });
	characters = $state.raw<Entity[]>([]);
	search = $state('');
	leftOpen = $state(false);
	rightOpen = $state(false);
	/** The line open in the relationship panel. */
	edgeId = $state<string | null>(null);
	/** The character open in the character editor. */
	editingCharacterId = $state<number | null>(null);
	loading = $state(false);
	/** The open tree could not be read: nothing of it is shown, and nothing is saved into it. */
	loadFailed = $state(false);
	ready = $state(false);
	/** Panels slide only once start-up has finished. */
	animate = $state(false);
	/** Bumped whenever a tree's diagram is applied, so the canvas is built anew. */
	loadCount = $state(0);
	readonly treeConfirm = new TwoClickConfirm();
	readonly characterConfirm = new TwoClickConfirm();

	/** Whether the character list has loaded at least once. */
	private charactersLoaded = false;
	/** The tree whose diagram is shown; a tree that failed to load is never saved. */
	private loadedFor: number | null = null;
	private timer: ReturnType<typeof setTimeout> | null = null;
	private pendingFor: number | null = null;

	get activeTree(): FamilyTreeSummary | null {
		return this.trees.find((t) => t.id === this.activeId) ?? null;
	}

	get matchingCharacters(): Entity[] {
		return searchCharacters(this.characters, this.search);
	}

	get editingCharacter(): Entity | null {
		return this.characters.find((c) => c.id === this.editingCharacterId) ?? null;
	}

	get editingEdge(): Edge | null {
		return this.edges.find((e) => e.id === this.edgeId) ?? null;
	}

	/** Copies the header state and the characters by id to the shared state. */
	publish(): void {
		familyShared.activeTreeName = this.activeTree?.name ?? null;
		familyShared.charactersCount = this.characters.length;
		familyShared.leftPanelOpen = this.leftOpen;
		familyShared.rightPanelOpen = this.rightOpen;
		// A fresh map each time, published whole: nothing changes it in place.
		// eslint-disable-next-line svelte/prefer-svelte-reactivity
		familyShared.charactersById = new Map(this.characters.map((c) => [c.id, c]));
	}

	async start(): Promise<void> {
		await this.fetchCharacters();
		await this.refresh();
		this.leftOpen = (await setting('family_trees_left_open')) === '1';
		this.rightOpen = (await setting('family_trees_right_open')) === '1';
		const active = await setting('family_trees_active_id');
		const remembered =
			typeof active === 'string' && /^-?\d+$/.test(active.trim()) ? Number(active) : null;
		if (remembered !== null && this.trees.some((t) => t.id === remembered)) {
			await this.open(remembered);
		} else if (this.trees.length > 0) {
			await this.open(this.trees[0].id);
		}
		this.ready = true;
		if (this.activeId !== null) {
			this.writeSetting('family_trees_active_id', String(this.activeId));
		}
		this.writeSetting('family_trees_left_open', this.leftOpen ? '1' : '0');
		this.writeSetting('family_trees_right_open', this.rightOpen ? '1' : '0');
	}

	private writeSetting(key: string, value: string): void {
		if (!this.ready) {
			return;
		}
		setProjectSetting(key, value).catch(() => {});
	}

	/** Fetches the characters; true when they loaded. */
	async fetchCharacters(): Promise<boolean> {
		try {
			const all = await getEntities();
			this.characters = all.filter((e) => e.entity_type === 'character');
			this.charactersLoaded = true;
			return true;
		} catch (err) {
			console.error('[familytree] entities failed', err);
			return false;
		}
	}

	async refresh(): Promise<void> {
		try {
			this.trees = await listFamilyTrees();
		} catch (err) {
			console.error('[familytree] list failed', err);
		}
	}

	setLeftOpen(open: boolean): void {
		this.leftOpen = open;
		this.writeSetting('family_trees_left_open', open ? '1' : '0');
	}

	setRightOpen(open: boolean): void {
		this.rightOpen = open;
		this.writeSetting('family_trees_right_open', open ? '1' : '0');
	}

	/** The header's left button: closes the relationship panel for the tree list, else toggles. */
	toggleLeft(): void {
		if (this.edgeId !== null) {
			this.edgeId = null;
			this.setLeftOpen(true);
		} else {
			this.setLeftOpen(!this.leftOpen);
		}
	}

	async open(id: number, again = false): Promise<void> {
		if (id === this.activeId && !again) {
			return;
		}
		await this.flush();
		const changed = id !== this.activeId;
		this.activeId = id;
		if (changed) {
			this.writeSetting('family_trees_active_id', String(id));
		}
		this.loading = true;
		this.loadFailed = false;
		this.loadedFor = null;
		// What was shown belongs to the previous tree: clear it so nothing of it lands in this one.
		this.nodes = [];
		this.edges = [];
		try {
			if (!this.charactersLoaded && !(await this.fetchCharacters())) {
				throw new Error('the characters could not be read');
			}
			const tree = await getFamilyTree(id);
			if (this.activeId !== id) {
				return;
			}
			// eslint-disable-next-line svelte/prefer-svelte-reactivity
			const d = readTree(tree.data, new Set(this.characters.map((c) => c.id)));
			this.nodes = d.nodes as unknown as Node[];
			this.edges = d.edges as unknown as Edge[];
			this.viewport = clearOfLeftPanel(d.viewport, this.nodes, this.leftOpen);
			this.loadedFor = id;
		} catch (err) {
			console.error('[familytree] load failed', err);
			this.loadFailed = true;
			showToast('Failed to load tree', 'error');
			this.viewport = { ...DEFAULT_VIEWPORT };
		} finally {
			this.loadCount++;
			queueMicrotask(() => (this.loading = false));
		}
	}

	private closeTree(): void {
		this.cancelTimer();
		this.activeId = null;
		this.loadedFor = null;
		this.loadFailed = false;
		this.edgeId = null;
		this.nodes = [];
		this.edges = [];
	}

	/** Called after every change of cards, lines or viewport made by the author. */
	changed(): void {
		if (this.loading || this.activeId === null || this.loadedFor !== this.activeId) {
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
		if (id === null || id !== this.activeId || id !== this.loadedFor) {
			return;
		}
		const text = writeTree(
			this.nodes as unknown as DiagramItem[],
			this.edges as unknown as DiagramItem[],
			this.viewport
		);
		try {
			await updateFamilyTreeData(id, text);
		} catch (err) {
			console.error('[familytree] save failed', err);
		}
	}

	/** The view is left: a pending save is written now, the timers stop, the header is reset. */
	async leave(): Promise<void> {
		this.treeConfirm.cancel();
		this.characterConfirm.cancel();
		familyShared.reset();
		await this.flush();
	}

	async createTree(): Promise<void> {
		let id: number;
		try {
			id = await createFamilyTree(nextTreeName(this.trees.map((t) => t.name)));
		} catch (err) {
			showCommandError(err, "Couldn't create tree");
			return;
		}
		await this.refresh();
		await this.open(id);
		this.setLeftOpen(true);
	}

	async renameTree(id: number, text: string): Promise<void> {
		const name = text.trim();
		if (name === '') {
			return;
		}
		try {
			await renameFamilyTree(id, name);
		} catch (err) {
			showCommandError(err, "Couldn't rename");
			return;
		}
		await this.refresh();
	}

	/** The delete button of a tree row: the second click within 4 seconds deletes. */
	async deleteTreeClick(id: number): Promise<void> {
		if (!this.treeConfirm.click(id)) {
			return;
		}
		try {
			await deleteFamilyTree(id);
		} catch (err) {
			showCommandError(err, "Couldn't delete");
			return;
		}
		await this.refresh();
		if (id === this.activeId) {
			this.closeTree();
			if (this.trees.length > 0) {
				await this.open(this.trees[0].id);
			}
		}
	}

	async newCharacter(): Promise<void> {
		let id: number;
		try {
			id = await createEntity('New character', 'character', '', DEFAULT_COLOR);
		} catch (err) {
			showCommandError(err, "Couldn't create character");
			return;
		}
		await this.fetchCharacters();
		this.setRightOpen(true);
		this.editingCharacterId = id;
	}

	/** The delete button of a character row: the second click within 4 seconds deletes. */
	async deleteCharacterClick(id: number): Promise<void> {
		if (!this.characterConfirm.click(id)) {
			return;
		}
		try {
			await deleteEntity(id);
		} catch (err) {
			showCommandError(err, "Couldn't delete character");
			return;
		}
		if (this.editingCharacterId === id) {
			this.editingCharacterId = null;
		}
		await this.fetchCharacters();
		if (this.activeId !== null) {
			await this.open(this.activeId, true);
		}
	}

	/** Runs one character editor command, then fetches the characters again. */
	async editCharacter(
		what: 'entity' | 'subtitle' | 'age',
		c: Entity,
		value: { name?: string; description?: string; color?: string; text?: string }
	): Promise<void> {
		try {
			if (what === 'subtitle') {
				await setEntitySubtitle(c.id, value.text ?? '');
			} else if (what === 'age') {
				await setEntityAge(c.id, value.text ?? '');
			} else {
				const name = (value.name ?? c.name).trim();
				await updateEntity(
					c.id,
					name === '' ? c.name : name,
					c.entity_type,
					value.description ?? c.description,
					value.color ?? c.color
				);
			}
		} catch (err) {
			const action = {
				entity: "Couldn't save",
				subtitle: "Couldn't save subtitle",
				age: "Couldn't save age"
			}[what];
			showCommandError(err, action);
			return;
		}
		await this.fetchCharacters();
	}

	/** Places a card for a character at the grid point nearest the flow point. */
	placeCharacter(characterId: number, at: Point): void {
		if (this.activeId === null) {
			showToast('Create a tree first', 'info');
			return;
		}
		if (this.loadedFor !== this.activeId) {
			return;
		}
		const card = newTreeCard(characterId, at, newTreeId('tn_'));
		this.setNodes([...this.nodes, card as unknown as Node]);
	}

	/** The line a finished drag makes, or null when the rule refuses it (its message shown). */
	connectionLine(c: Connection): Edge | null {
		if (isDuplicateLine(c, this.edges as unknown as DiagramItem[])) {
			return null;
		}
		const verdict = checkConnection(c, positionsOf(this.nodes as unknown as DiagramItem[]));
		if (!verdict.ok) {
			showToast(verdict.message, 'info');
			return null;
		}
		return newTreeLine(c, verdict.kind, newTreeId('te_')) as unknown as Edge;
	}

	private updateEdgeData(id: string, patch: { kind?: LineKind; label?: string }): void {
		this.setEdges(
			this.edges.map((e) =>
				e.id === id ? { ...e, data: { kind: 'parent', label: '', ...e.data, ...patch } } : e
			)
		);
	}

	setLineKind(id: string, kind: LineKind): void {
		this.updateEdgeData(id, { kind });
	}

	setLineLabel(id: string, label: string): void {
		this.updateEdgeData(id, { label });
	}

	/** Deletes a line from the relationship panel; a family group's line takes the child's parent lines. */
	deleteLine(id: string): void {
		const gone = linesDeletedWith(
			id,
			this.edges as never,
			computeLayout(this.nodes as never, this.edges as never)
		);
		this.edgeId = null;
		this.setEdges(this.edges.filter((e) => !gone.has(e.id)));
	}
}
