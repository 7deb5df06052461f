// The three kanban boards over one shape: each board answers the same card and column actions
// with its own commands (chapters and their planning notes, entities and their free notes, or the
// freeform columns and cards). `dropIntoColumn` is what a column does with a finished drag.
import {
	addChapter,
	addChapterPlanningNote,
	addEntityFreeNote,
	addKanbanCard,
	addKanbanColumn,
	createEntity,
	deleteChapter,
	deleteChapterPlanningNote,
	deleteEntity,
	deleteEntityFreeNote,
	deleteKanbanCard,
	deleteKanbanColumn,
	getAllChapterPlanningNotes,
	getAllKanbanCards,
	getChaptersMeta,
	getEntities,
	getEntityFreeNotes,
	getKanbanColumns,
	moveChapterPlanningNote,
	moveEntityFreeNote,
	moveKanbanCard,
	renameChapter,
	reorderChapterPlanningNotes,
	reorderChapters,
	reorderEntities,
	reorderEntityFreeNotes,
	reorderKanbanCards,
	reorderKanbanColumns,
	updateChapterPlanningNote,
	updateChapterPlanningNoteStatus,
	updateEntityFreeNote,
	updateEntityFreeNoteStatus,
	updateKanbanCard,
	updateKanbanCardStatus,
	updateKanbanColumn
} from '$lib/api';
import { ENTITY_TYPE_COLOURS, type Board } from './kanban';

/** A card as every board shows it. */
export interface BoardCard {
	id: number;
	/** The column the card is stored in (its chapter, entity or kanban column). */
	containerId: number;
	description: string;
	status: string;
	createdAt: string;
}

export interface BoardColumn {
	id: number;
	title: string;
	items: BoardCard[];
	/** Chapters: the chapter's subtitle, empty when none. */
	subtitle: string;
	/** Entities: the entity's colour, type, aliases and description. */
	color: string;
	entityType: string;
	aliases: string[];
	description: string;
}

export interface BoardCommands {
	load(): Promise<BoardColumn[]>;
	createCard(columnId: number, text: string): Promise<number>;
	saveCard(id: number, text: string): Promise<unknown>;
	deleteCard(id: number): Promise<unknown>;
	setStatus(id: number, status: string): Promise<unknown>;
	moveCard(id: number, columnId: number, index: number): Promise<unknown>;
	reorderCards(ids: number[]): Promise<unknown>;
	reorderColumns(ids: number[]): Promise<unknown>;
	deleteColumn(id: number): Promise<unknown>;
}

function column(id: number, title: string, items: BoardCard[], extra: Partial<BoardColumn> = {}) {
	return {
		id,
		title,
		items,
		subtitle: '',
		color: '',
		entityType: '',
		aliases: [],
		description: '',
		...extra
	};
}

interface StoredCard {
	id: number;
	description?: string;
	text?: string;
	status?: string | null;
	created_at?: string;
}

function card(c: StoredCard, containerId: number): BoardCard {
	return {
		id: c.id,
		containerId,
		description: c.description || c.text || '',
		status: c.status ?? '',
		createdAt: c.created_at ?? ''
	};
}

/** Groups cards under their columns, keeping the answered order; cards of unknown columns go. */
function grouped<T>(
	columns: BoardColumn[],
	cards: T[],
	key: (c: T) => number,
	make: (c: T) => BoardCard
) {
	const byId = new Map(columns.map((c) => [c.id, c]));
	for (const c of cards) {
		byId.get(key(c))?.items.push(make(c));
	}
	return columns;
}

interface EntityRow {
	id: number;
	name: string;
	entity_type?: string | null;
	description?: string | null;
	color?: string | null;
	aliases?: string[] | null;
}

const chapters: BoardCommands = {
	async load() {
		const metas = await getChaptersMeta();
		const notes = await getAllChapterPlanningNotes();
		const cols = metas.map((m) => column(m.id, m.title, [], { subtitle: m.subtitle ?? '' }));
		return grouped(
			cols,
			notes,
			(n) => n.chapter_id,
			(n) => card(n, n.chapter_id)
		);
	},
	createCard: (columnId, text) => addChapterPlanningNote(columnId, '', text),
	saveCard: (id, text) => updateChapterPlanningNote(id, '', text),
	deleteCard: (id) => deleteChapterPlanningNote(id),
	setStatus: (id, status) => updateChapterPlanningNoteStatus(id, status),
	moveCard: (id, columnId) => moveChapterPlanningNote(id, columnId),
	reorderCards: (ids) => reorderChapterPlanningNotes(ids),
	reorderColumns: (ids) => reorderChapters(ids),
	deleteColumn: (id) => deleteChapter(id)
};

const entities: BoardCommands = {
	async load() {
		const rows = (await getEntities()) as unknown as EntityRow[];
		const cols: BoardColumn[] = [];
		// One entity's notes after another, as the board has no whole-project notes command.
		for (const e of rows) {
			const notes = await getEntityFreeNotes(e.id);
			cols.push(
				column(
					e.id,
					e.name,
					notes.map((n) => card(n, e.id)),
					{
						color: e.color ?? '',
						entityType: e.entity_type ?? '',
						aliases: e.aliases ?? [],
						description: e.description ?? ''
					}
				)
			);
		}
		return cols;
	},
	createCard: (columnId, text) => addEntityFreeNote(columnId, '', text),
	saveCard: (id, text) => updateEntityFreeNote(id, '', text),
	deleteCard: (id) => deleteEntityFreeNote(id),
	setStatus: (id, status) => updateEntityFreeNoteStatus(id, status),
	moveCard: (id, columnId) => moveEntityFreeNote(id, columnId),
	reorderCards: (ids) => reorderEntityFreeNotes(ids),
	reorderColumns: (ids) => reorderEntities(ids),
	deleteColumn: (id) => deleteEntity(id)
};

const freeform: BoardCommands = {
	async load() {
		const cols = (await getKanbanColumns()).map((c) => column(c.id, c.title, []));
		const cards = await getAllKanbanCards();
		return grouped(
			cols,
			cards,
			(c) => c.column_id,
			(c) => card(c, c.column_id)
		);
	},
	createCard: (columnId, text) => addKanbanCard(columnId, '', text),
	saveCard: (id, text) => updateKanbanCard(id, '', text),
	deleteCard: (id) => deleteKanbanCard(id),
	setStatus: (id, status) => updateKanbanCardStatus(id, status),
	moveCard: (id, columnId, index) => moveKanbanCard(id, columnId, index),
	reorderCards: (ids) => reorderKanbanCards(ids),
	reorderColumns: (ids) => reorderKanbanColumns(ids),
	deleteColumn: (id) => deleteKanbanColumn(id)
};

export const BOARD_COMMANDS: Readonly<Record<Board, BoardCommands>> = {
	chapters,
	entities,
	freeform
};

/** Adds a chapters-board column: "Chapter <n>" after the `shown` columns. */
export async function addChapterColumn(shown: number): Promise<BoardColumn> {
	const title = `Chapter ${shown + 1}`;
	return column(await addChapter(title), title, []);
}

/** Adds an entities-board column: a character "Entity <n>" after the `shown` columns. */
export async function addEntityColumn(shown: number): Promise<BoardColumn> {
	const name = `Entity ${shown + 1}`;
	const color = ENTITY_TYPE_COLOURS.character;
	const id = await createEntity(name, 'character', '', color);
	return column(id, name, [], { color, entityType: 'character' });
}

/** Adds a freeform column with an already trimmed, non-empty title. */
export async function addFreeformColumn(title: string): Promise<BoardColumn> {
	return column(await addKanbanColumn(title), title, []);
}

/** Renames a chapters or freeform column; the entities board renames through its dialog. */
export function renameColumn(board: Board, id: number, title: string): Promise<unknown> {
	return board === 'chapters' ? renameChapter(id, title) : updateKanbanColumn(id, title);
}

/**
 * A column's part of a finished card drag: it takes `items` as its cards, moves each card that
 * came from another column into itself (one command after the other), then stores its order.
 * The column a card left only stores its order. A failing command stops the rest of the drop;
 * the cards stay as dropped.
 */
export async function dropIntoColumn(
	commands: BoardCommands,
	col: BoardColumn,
	items: BoardCard[]
): Promise<void> {
	col.items = items;
	// Read back through the column: a reactive column holds its own copies of the items.
	for (const [index, c] of col.items.entries()) {
		if (c.containerId !== col.id) {
			await commands.moveCard(c.id, col.id, index);
			c.containerId = col.id;
		}
	}
	await commands.reorderCards(col.items.map((c) => c.id));
}
