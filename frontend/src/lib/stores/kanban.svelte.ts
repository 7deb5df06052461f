// The kanban page's state: the board shown with its columns and cards, the remembered scroll
// offset of each board (kept in the project's view state), and the dialogs and inline edits that
// change columns and cards. The board element itself is reached through `BoardView`, which the
// page hands in once the board is on screen.
import { PendingSave } from '$lib/api/pending-save';
import {
	addAlias,
	getProjectSetting,
	getSettings,
	removeAlias,
	setProjectSetting,
	updateEntity
} from '$lib/api';
import { showCommandError } from '$lib/api/errors';
import {
	focusEntityFrom,
	LEGACY_BOARD_KEY,
	readViewState,
	VIEW_STATE_KEY,
	viewStateMissing,
	writeViewState,
	entityTypeColour,
	type Board,
	type BoardScroll
} from '$lib/planning/kanban';
import {
	addChapterColumn,
	addEntityColumn,
	addFreeformColumn,
	BOARD_COMMANDS,
	dropIntoColumn,
	renameColumn,
	type BoardCard,
	type BoardColumn
} from '$lib/planning/kanban-boards';
import { preference } from '$lib/settings/preferences';
import { CustomStatusStore } from './custom-statuses.svelte';

export const SCROLL_SAVE_DELAY_MS = 250;
export const ENTRY_ANIMATION_MS = 500;

/** The board element as the store needs it. */
export interface BoardView {
	offset(): number;
	/** Puts on screen at least the columns needed to show `target` (the rest follow). */
	prepare(target: { columnId: number } | { offset: number }): Promise<void>;
	/** Scrolls to `x`, limited to the board's range. */
	scrollTo(x: number): void;
	/** Centres a column smoothly; a missing column leaves the board as it is. */
	centre(columnId: number): void;
	scrollToEnd(): Promise<void>;
	/** Resolves after two animation frames, when a new board has been laid out. */
	settled(): Promise<void>;
}

export interface CardEdit {
	card: BoardCard | null;
	columnId: number;
	isNew: boolean;
}

export interface EntityEdit {
	id: number;
	name: string;
	type: string;
	color: string;
	description: string;
	aliases: string[];
}

export class KanbanStore {
	board = $state<Board>('chapters');
	columns = $state<BoardColumn[]>([]);
	loading = $state(true);
	initialised = $state(false);
	truncate = $state(false);
	editing = $state<CardEdit | null>(null);
	renaming = $state<{ id: number; text: string } | null>(null);
	confirmingDelete = $state<number | null>(null);
	editingEntity = $state<EntityEdit | null>(null);
	newColumnOpen = $state(false);
	justAdded = $state<number | null>(null);
	readonly statuses = new CustomStatusStore(
		'custom_kanban_statuses',
		'[kanban] persist tags failed:'
	);

	private scroll: BoardScroll = { chapters: 0, entities: 0, freeform: 0 };
	private focusEntity: number | null = null;
	private view: BoardView | null = null;
	// The view state after a scroll, once the board has been still for a moment.
	private readonly scrollSave = new PendingSave<void>({
		delayMs: SCROLL_SAVE_DELAY_MS,
		write: () => this.saveViewState(),
		onError: (err) => console.warn('[kanban] saving the view state failed:', err)
	});
	private loadRun = 0;
	/** Set while a load replaces the board: scroll reports then come from the swap, not the author. */
	private settling = false;

	get commands() {
		return BOARD_COMMANDS[this.board];
	}

	attach(view: BoardView): void {
		this.view = view;
	}

	/** Reads the preferences, statuses and view state, then shows the board. */
	async mount(focusParam: string | null): Promise<void> {
		try {
			this.truncate = preference(await getSettings(), 'kanbanTruncateCards') === true;
		} catch {
			// The default stays.
		}
		await this.statuses.load();
		try {
			const stored = await getProjectSetting(VIEW_STATE_KEY);
			const legacy = viewStateMissing(stored) ? await getProjectSetting(LEGACY_BOARD_KEY) : null;
			const state = readViewState(stored, legacy);
			this.board = state.board;
			this.scroll = state.scroll;
		} catch {
			// The defaults stay.
		}
		const focus = focusEntityFrom(focusParam);
		if (focus !== null) {
			this.board = 'entities';
			this.focusEntity = focus;
		}
		this.initialised = true;
		this.saveViewState();
		await this.load();
	}

	/** Leaving the page: the pending save goes now. */
	leave(): void {
		this.scrollSave.cancel();
		if (this.initialised) {
			this.saveViewState();
		}
	}

	switchBoard(board: Board): void {
		if (board === this.board || !this.initialised) {
			return;
		}
		this.scroll[this.board] = this.view?.offset() ?? this.scroll[this.board];
		this.board = board;
		this.closeEdits();
		this.saveViewState();
		void this.load();
	}

	scrolled(offset: number): void {
		if (this.settling) {
			return;
		}
		this.scroll[this.board] = offset;
		this.scrollSave.schedule();
	}

	/**
	 * Loads the board. `keepPlace` (after a card change) skips the loading text and leaves the board
	 * where it is when the new columns arrive: going back to an offset read before the command would
	 * undo a scroll made meanwhile, and move the board under the pointer.
	 */
	async load(keepPlace = false): Promise<void> {
		const run = ++this.loadRun;
		const board = this.board;
		if (!keepPlace) {
			this.loading = true;
		}
		this.settling = true;
		const started = performance.now();
		let loaded = started;
		try {
			const columns = await BOARD_COMMANDS[board].load();
			loaded = performance.now();
			if (run === this.loadRun) {
				this.columns = columns;
			}
		} catch (err) {
			console.error('[kanban] load failed:', err);
		}
		if (run !== this.loadRun) {
			return;
		}
		this.loading = false;
		const focus = board === 'entities' ? this.focusEntity : null;
		const offset = keepPlace ? (this.view?.offset() ?? 0) : this.scroll[board];
		await this.view?.prepare(focus !== null ? { columnId: focus } : { offset });
		await this.view?.settled();
		if (run !== this.loadRun) {
			return;
		}
		this.settling = false;
		// What a board costs, for the benchmarks: its commands, then laying it out and painting it.
		performance.measure('tlw-kanban-load', { start: started, end: loaded });
		performance.measure('tlw-kanban-paint', { start: loaded, end: performance.now() });
		if (focus !== null) {
			this.view?.centre(focus);
			this.focusEntity = null;
		} else if (!keepPlace) {
			this.view?.scrollTo(offset);
		}
	}

	// Cards

	openNewCard(columnId: number): void {
		this.editing = { card: null, columnId, isNew: true };
	}

	openCard(card: BoardCard, columnId: number): void {
		this.editing = { card: { ...card }, columnId, isNew: false };
	}

	closeCard(): void {
		this.editing = null;
	}

	async createCard(text: string): Promise<void> {
		const edit = this.editing;
		if (!edit) {
			return;
		}
		try {
			await this.commands.createCard(edit.columnId, text);
		} catch (err) {
			showCommandError(err, 'Could not create the card');
			return;
		}
		this.editing = null;
		await this.load(true);
	}

	async saveCard(card: BoardCard): Promise<void> {
		try {
			await this.commands.saveCard(card.id, card.description);
		} catch (err) {
			showCommandError(err, 'Could not save the card');
			return;
		}
		const shown = this.findCard(card.id);
		if (shown) {
			shown.description = card.description;
		}
	}

	async deleteCard(card: BoardCard): Promise<void> {
		try {
			await this.commands.deleteCard(card.id);
		} catch (err) {
			showCommandError(err, 'Could not delete the card');
			return;
		}
		this.editing = null;
		await this.load(true);
	}

	async setStatus(cardId: number, status: string): Promise<void> {
		const shown = this.findCard(cardId);
		if (shown) {
			shown.status = status;
		}
		try {
			await this.commands.setStatus(cardId, status);
		} catch (err) {
			console.error('[kanban] save status failed:', err);
		}
	}

	/** A column's part of a finished card drag. */
	async dropCards(column: BoardColumn, items: BoardCard[]): Promise<void> {
		try {
			await dropIntoColumn(this.commands, column, items);
		} catch (err) {
			showCommandError(err, 'Could not move the card');
		}
	}

	// Columns

	async dropColumns(columns: BoardColumn[]): Promise<void> {
		this.columns = columns;
		try {
			await this.commands.reorderColumns(columns.map((c) => c.id));
		} catch (err) {
			showCommandError(err, 'Could not reorder the columns');
		}
	}

	async addColumn(): Promise<void> {
		try {
			switch (this.board) {
				case 'chapters':
					await this.appendColumn(await addChapterColumn(this.columns.length));
					return;
				case 'entities': {
					const col = await addEntityColumn(this.columns.length);
					await this.appendColumn(col, () => this.openEntity(col));
					return;
				}
				case 'freeform':
					this.newColumnOpen = true;
					return;
			}
		} catch (err) {
			showCommandError(err, 'Could not add the column');
		}
	}

	/** The new-column dialog's "Create": a blank title only closes it. */
	async createFreeformColumn(typed: string): Promise<void> {
		const title = typed.trim();
		if (title === '') {
			this.newColumnOpen = false;
			return;
		}
		try {
			const col = await addFreeformColumn(title);
			this.newColumnOpen = false;
			await this.appendColumn(col);
		} catch (err) {
			showCommandError(err, 'Could not add the column');
		}
	}

	startRename(column: BoardColumn): void {
		this.renaming = { id: column.id, text: column.title };
	}

	cancelRename(): void {
		this.renaming = null;
	}

	async commitRename(): Promise<void> {
		const edit = this.renaming;
		this.renaming = null;
		const title = edit?.text.trim() ?? '';
		const column = this.columns.find((c) => c.id === edit?.id);
		if (!column || title === '') {
			return;
		}
		try {
			await renameColumn(this.board, column.id, title);
			column.title = title;
		} catch (err) {
			showCommandError(err, 'Could not rename the column');
		}
	}

	askDelete(columnId: number): void {
		this.confirmingDelete = columnId;
	}

	cancelDelete(): void {
		this.confirmingDelete = null;
	}

	async confirmDelete(columnId: number): Promise<void> {
		this.confirmingDelete = null;
		try {
			await this.commands.deleteColumn(columnId);
			this.columns = this.columns.filter((c) => c.id !== columnId);
		} catch (err) {
			showCommandError(err, 'Could not delete the column');
		}
	}

	// The entity dialog

	openEntity(column: BoardColumn): void {
		const type = column.entityType || 'character';
		this.editingEntity = {
			id: column.id,
			name: column.title,
			type,
			color: column.color || entityTypeColour(type),
			description: column.description,
			aliases: [...column.aliases]
		};
	}

	async addEntityAlias(typed: string): Promise<void> {
		const edit = this.editingEntity;
		const alias = typed.trim();
		if (!edit || alias === '') {
			return;
		}
		try {
			await addAlias(edit.id, alias);
			edit.aliases.push(alias);
		} catch (err) {
			showCommandError(err, 'Could not add the alias');
		}
	}

	async removeEntityAlias(alias: string): Promise<void> {
		const edit = this.editingEntity;
		if (!edit) {
			return;
		}
		try {
			await removeAlias(edit.id, alias);
			edit.aliases = edit.aliases.filter((a) => a !== alias);
		} catch (err) {
			showCommandError(err, 'Could not remove the alias');
		}
	}

	/** "Done" and "×": a blank name keeps the dialog open. */
	async saveEntity(): Promise<void> {
		const edit = this.editingEntity;
		const name = edit?.name.trim() ?? '';
		if (!edit || name === '') {
			return;
		}
		try {
			await updateEntity(edit.id, name, edit.type, edit.description, edit.color);
		} catch (err) {
			showCommandError(err, 'Could not save the entity');
			return;
		}
		const column = this.columns.find((c) => c.id === edit.id);
		if (column) {
			Object.assign(column, {
				title: name,
				color: edit.color,
				entityType: edit.type,
				description: edit.description,
				aliases: [...edit.aliases]
			});
		}
		this.editingEntity = null;
	}

	private async appendColumn(column: BoardColumn, then?: () => void): Promise<void> {
		this.columns.push(column);
		this.justAdded = column.id;
		setTimeout(() => {
			if (this.justAdded === column.id) {
				this.justAdded = null;
			}
		}, ENTRY_ANIMATION_MS);
		then?.();
		await this.view?.settled();
		await this.view?.scrollToEnd();
	}

	private findCard(id: number): BoardCard | undefined {
		for (const c of this.columns) {
			const card = c.items.find((i) => i.id === id);
			if (card) {
				return card;
			}
		}
		return undefined;
	}

	private closeEdits(): void {
		this.editing = null;
		this.renaming = null;
		this.confirmingDelete = null;
		this.editingEntity = null;
		this.newColumnOpen = false;
	}

	private saveViewState(): void {
		const text = writeViewState({ board: this.board, scroll: this.scroll });
		setProjectSetting(VIEW_STATE_KEY, text).catch(() => {
			// A lost view state only costs the next visit its place.
		});
	}
}
