// The kanban page's plain rules: which board and scroll offsets the stored view state gives
// (field by field, so one bad field costs only itself), the address's focus entity, the scroll
// arithmetic of the board, and the text a card shows.

export const BOARDS = ['chapters', 'entities', 'freeform'] as const;
export type Board = (typeof BOARDS)[number];

export type BoardScroll = Record<Board, number>;

export interface ViewState {
	board: Board;
	scroll: BoardScroll;
}

export const VIEW_STATE_KEY = 'kanban_view_state';
/** The older setting that held only the board; read when the view state is absent, never written. */
export const LEGACY_BOARD_KEY = 'kanban_board';

export const ENTITY_TYPE_COLOURS: Readonly<Record<string, string>> = {
	character: '#2d6a5e',
	place: '#6a4c2d',
	thing: '#4c2d6a',
	other: '#2d4c6a'
};
export const OTHER_TYPE_COLOUR = '#666';

export const CARD_TRUNCATE_AT = 80;

export function isBoard(value: unknown): value is Board {
	return typeof value === 'string' && (BOARDS as readonly string[]).includes(value);
}

export function defaultViewState(): ViewState {
	return { board: 'chapters', scroll: { chapters: 0, entities: 0, freeform: 0 } };
}

/** True when the stored view state is absent or empty, so the older board setting is read. */
export function viewStateMissing(stored: string | null | undefined): boolean {
	return stored === null || stored === undefined || stored === '';
}

/**
 * The view state from the stored `kanban_view_state` text, or from the older `kanban_board`
 * when the former is absent. Text that is not JSON gives the defaults; so does each field that
 * is missing or of the wrong kind.
 */
export function readViewState(
	stored: string | null | undefined,
	legacyBoard?: string | null
): ViewState {
	const state = defaultViewState();
	if (viewStateMissing(stored)) {
		if (isBoard(legacyBoard)) {
			state.board = legacyBoard;
		}
		return state;
	}
	let value: unknown;
	try {
		value = JSON.parse(stored as string);
	} catch {
		return state;
	}
	if (typeof value !== 'object' || value === null) {
		return state;
	}
	const record = value as Record<string, unknown>;
	if (isBoard(record.board)) {
		state.board = record.board;
	}
	const scroll = record.scroll;
	if (typeof scroll === 'object' && scroll !== null) {
		for (const b of BOARDS) {
			const n = (scroll as Record<string, unknown>)[b];
			state.scroll[b] = typeof n === 'number' && Number.isFinite(n) ? n : 0;
		}
	}
	return state;
}

export function writeViewState(state: ViewState): string {
	return JSON.stringify({ board: state.board, scroll: { ...state.scroll } });
}

/** The entity to centre from the address's `focusEntity`; null unless a number above 0. */
export function focusEntityFrom(param: string | null | undefined): number | null {
	if (param === null || param === undefined || param.trim() === '') {
		return null;
	}
	const n = Number(param);
	return Number.isFinite(n) && n > 0 ? n : null;
}

/** An offset limited to what the board can scroll to. */
export function clampOffset(offset: number, contentWidth: number, visibleWidth: number): number {
	const max = Math.max(0, contentWidth - visibleWidth);
	return Math.min(Math.max(0, offset), max);
}

export interface CentreGeometry {
	columnLeft: number;
	columnWidth: number;
	boardLeft: number;
	boardOffset: number;
	boardVisibleWidth: number;
	boardContentWidth: number;
}

/** The offset that puts a column in the middle of the board's visible width. */
export function centredOffset(g: CentreGeometry): number {
	const inContent = g.columnLeft - g.boardLeft + g.boardOffset;
	const target = inContent - (g.boardVisibleWidth - g.columnWidth) / 2;
	return clampOffset(target, g.boardContentWidth, g.boardVisibleWidth);
}

/** The text of a card as shown: the first line only (cut at 80) when truncating. */
export function cardDisplayText(text: string, truncate: boolean): string {
	if (text === '') {
		return '(empty)';
	}
	if (!truncate) {
		return text;
	}
	const first = text.split('\n', 1)[0];
	return first.length > CARD_TRUNCATE_AT ? `${first.slice(0, CARD_TRUNCATE_AT).trim()}...` : first;
}

export function entityTypeColour(type: string | null | undefined): string {
	return ENTITY_TYPE_COLOURS[type ?? ''] ?? OTHER_TYPE_COLOUR;
}

/**
 * What deleting a column takes away, named for the confirmation: on the chapters and entities
 * boards a column is the chapter or the entity itself, not just a list.
 */
export function columnDeleteQuestion(
	board: Board,
	column: { title: string; entityType: string }
): string {
	switch (board) {
		case 'chapters':
			return `Delete the chapter “${column.title}” (moves to the bin)`;
		case 'entities': {
			const kind = column.entityType.trim().toLowerCase() || 'entity';
			return `Delete the ${kind} “${column.title}” from the story bible`;
		}
		case 'freeform':
			return `Delete the column “${column.title}” and its cards`;
	}
}
