// The family tree view: the tree list, the open tree's cards and lines, the project's characters,
// the two panels and their remembered state, and the tree's saving 500 ms after the last change.
// A tree is opened (and so can be saved) only against a character list that loaded: reading keeps
// only the cards of current characters, so an empty list from a failed fetch would otherwise wipe
// the tree at its next save. A pending save is written at once when another tree opens and when
// the view, the page or the window is left.
import {
	createEntity,
	createFamilyTree,
	deleteEntity,
	deleteFamilyTree,
	getEntities,
	getFamilyTree,
	listFamilyTrees,
	renameFamilyTree,
	setEntityAge,
	setEntitySubtitle,
	updateEntity,
	updateFamilyTreeData
} from '$lib/api';
import type { Entity, FamilyTreeSummary } from '$lib/api/records';
import { showCommandError } from '$lib/api/errors';
import { showToast } from '$lib/stores/toasts.svelte';
import type { Edge, Node } from '@xyflow/svelte';
import type { DiagramItem, Viewport } from '$lib/flowcharts/diagram';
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
import { DiagramStore, readSetting as setting } from '$lib/diagrams/store.svelte';

export { SAVE_DELAY_MS } from '$lib/diagrams/store.svelte';

const FAILED = {
	create: "Couldn't create tree",
	rename: "Couldn't rename",
	remove: "Couldn't delete"
} as const;

export class FamilyTreeStore {
	readonly diagrams: DiagramStore<FamilyTreeSummary> = new DiagramStore({
		list: listFamilyTrees,
		read: async (id) => {
			if (!this.charactersLoaded && !(await this.fetchCharacters())) {
				throw new Error('the characters could not be read');
			}
			const tree = await getFamilyTree(id);
			// eslint-disable-next-line svelte/prefer-svelte-reactivity
			const d = readTree(tree.data, new Set(this.characters.map((c) => c.id)));
			const nodes = d.nodes as unknown as Node[];
			return {
				nodes,
				edges: d.edges as unknown as Edge[],
				viewport: clearOfLeftPanel(d.viewport, nodes, this.leftOpen)
			};
		},
		write: (id, d) =>
			updateFamilyTreeData(
				id,
				writeTree(
					d.nodes as unknown as DiagramItem[],
					d.edges as unknown as DiagramItem[],
					d.viewport
				)
			),
		create: createFamilyTree,
		rename: renameFamilyTree,
		remove: deleteFamilyTree,
		failed: (action, err) => showCommandError(err, FAILED[action]),
		messages: {
			list: '[familytree] list failed',
			load: '[familytree] load failed',
			save: '[familytree] save failed',
			loadToast: 'Failed to load tree'
		},
		activeKey: 'family_trees_active_id',
		editableAfterFailedLoad: false
	});
	characters = $state.raw<Entity[]>([]);
	search = $state('');
	leftOpen = $state(false);
	rightOpen = $state(false);
	/** The line open in the relationship panel. */
	edgeId = $state<string | null>(null);
	/** The character open in the character editor. */
	editingCharacterId = $state<number | null>(null);
	/** Panels slide only once start-up has finished. */
	animate = $state(false);
	readonly treeConfirm = new TwoClickConfirm();
	readonly characterConfirm = new TwoClickConfirm();

	/** Whether the character list has loaded at least once. */
	private charactersLoaded = false;

	get trees(): FamilyTreeSummary[] {
		return this.diagrams.items;
	}

	get activeId(): number | null {
		return this.diagrams.activeId;
	}

	get nodes(): Node[] {
		return this.diagrams.nodes;
	}

	get edges(): Edge[] {
		return this.diagrams.edges;
	}

	get viewport(): Viewport {
		return this.diagrams.viewport;
	}

	set viewport(viewport: Viewport) {
		this.diagrams.viewport = viewport;
	}

	/** The open tree could not be read: nothing of it is shown, and nothing is saved into it. */
	get loadFailed(): boolean {
		return this.diagrams.loadFailed;
	}

	get activeTree(): FamilyTreeSummary | null {
		return this.diagrams.active;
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
		familyShared.ready = this.diagrams.ready;
		familyShared.charactersCount = this.charactersLoaded ? this.characters.length : null;
		familyShared.leftPanelOpen = this.leftOpen;
		familyShared.rightPanelOpen = this.rightOpen;
		// A fresh map each time, published whole: nothing changes it in place.
		// eslint-disable-next-line svelte/prefer-svelte-reactivity
		familyShared.charactersById = new Map(this.characters.map((c) => [c.id, c]));
	}

	async start(): Promise<void> {
		const d = this.diagrams;
		await this.fetchCharacters();
		await d.refresh();
		this.leftOpen = (await setting('family_trees_left_open')) === '1';
		this.rightOpen = (await setting('family_trees_right_open')) === '1';
		await d.openRemembered(await setting('family_trees_active_id'));
		d.ready = true;
		if (d.activeId !== null) {
			d.writeSetting('family_trees_active_id', String(d.activeId));
		}
		d.writeSetting('family_trees_left_open', this.leftOpen ? '1' : '0');
		d.writeSetting('family_trees_right_open', this.rightOpen ? '1' : '0');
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

	setLeftOpen(open: boolean): void {
		this.leftOpen = open;
		this.diagrams.writeSetting('family_trees_left_open', open ? '1' : '0');
	}

	setRightOpen(open: boolean): void {
		this.rightOpen = open;
		this.diagrams.writeSetting('family_trees_right_open', open ? '1' : '0');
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

	open(id: number, again = false): Promise<void> {
		return this.diagrams.open(id, again);
	}

	/** Called after every change of cards, lines or viewport made by the author. */
	changed(): void {
		this.diagrams.changed();
	}

	/** Writes a pending change now; does nothing when none is pending. */
	flush(): Promise<void> {
		return this.diagrams.flush();
	}

	/** The view is left: a pending save is written now, the timers stop, the header is reset. */
	async leave(): Promise<void> {
		this.treeConfirm.cancel();
		this.characterConfirm.cancel();
		familyShared.reset();
		await this.flush();
	}

	async createTree(): Promise<void> {
		if (await this.diagrams.create(nextTreeName(this.trees.map((t) => t.name)))) {
			this.setLeftOpen(true);
		}
	}

	/** The delete button of a tree row: the second click within 4 seconds deletes. */
	async deleteTreeClick(id: number): Promise<void> {
		if (!this.treeConfirm.click(id)) {
			return;
		}
		const wasOpen = id === this.activeId;
		if ((await this.diagrams.remove(id)) && wasOpen) {
			this.edgeId = null;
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
		if (!this.diagrams.editable) {
			return;
		}
		const card = newTreeCard(characterId, at, newTreeId('tn_'));
		this.diagrams.setNodes([...this.nodes, card as unknown as Node]);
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
		this.diagrams.setEdges(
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
		this.diagrams.setEdges(this.edges.filter((e) => !gone.has(e.id)));
	}
}
