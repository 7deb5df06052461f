// What the workspace keeps in the project between sessions: the open chapter and the scroll
// offsets per book ("editor_view_state:" + book id, the older key without the id still read),
// and the right panel's state. Stored values are hand-editable: a field of the wrong type is left
// at its default.

export interface ViewState {
	chapterId: number | null;
	scrolls: Record<number, number>;
}

export const PANEL_TABS = ['entities', 'search', 'analysis', 'notes'] as const;
export type PanelTabId = (typeof PANEL_TABS)[number];

export interface PanelState {
	tab: PanelTabId;
	notesMode: 'chapter' | 'jot';
	jotScroll: number;
	searchTab: string | null;
	analysisTab: string | null;
}

export const VIEW_STATE_KEY = 'editor_view_state';
export const PANEL_STATE_KEY = 'panel_view_state';
export const JOT_PAD_KEY = 'jot_pad';

export function viewStateKey(bookId: number | null): string {
	return bookId === null ? VIEW_STATE_KEY : `${VIEW_STATE_KEY}:${bookId}`;
}

function parseObject(text: string | null | undefined): Record<string, unknown> | null {
	if (!text) {
		return null;
	}
	try {
		const v: unknown = JSON.parse(text);
		return v !== null && typeof v === 'object' && !Array.isArray(v)
			? (v as Record<string, unknown>)
			: null;
	} catch {
		return null;
	}
}

const isId = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v);
const isOffset = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v) && v >= 0;

export function parseViewState(text: string | null | undefined): ViewState {
	const out: ViewState = { chapterId: null, scrolls: {} };
	const o = parseObject(text);
	if (!o) {
		return out;
	}
	if (isId(o.chapterId)) {
		out.chapterId = o.chapterId;
	}
	const scrolls = o.scrolls;
	if (scrolls !== null && typeof scrolls === 'object' && !Array.isArray(scrolls)) {
		for (const [k, v] of Object.entries(scrolls)) {
			const id = Number(k);
			if (Number.isInteger(id) && isOffset(v)) {
				out.scrolls[id] = v;
			}
		}
	} else if (out.chapterId !== null && isOffset(o.scrollTop)) {
		out.scrolls[out.chapterId] = o.scrollTop;
	}
	return out;
}

export function serializeViewState(state: ViewState): string {
	return JSON.stringify({ chapterId: state.chapterId, scrolls: state.scrolls });
}

/** The chapter to open: the saved one when it is still listed, else the first, else none. */
export function chooseChapter(
	saved: number | null,
	listed: readonly { id: number }[]
): number | null {
	if (saved !== null && listed.some((c) => c.id === saved)) {
		return saved;
	}
	return listed[0]?.id ?? null;
}

export const DEFAULT_PANEL_STATE: Readonly<PanelState> = {
	tab: 'entities',
	notesMode: 'chapter',
	jotScroll: 0,
	searchTab: null,
	analysisTab: null
};

export function parsePanelState(text: string | null | undefined): PanelState {
	const out: PanelState = { ...DEFAULT_PANEL_STATE };
	const o = parseObject(text);
	if (!o) {
		return out;
	}
	if ((PANEL_TABS as readonly unknown[]).includes(o.tab)) {
		out.tab = o.tab as PanelTabId;
	}
	if (o.notesMode === 'chapter' || o.notesMode === 'jot') {
		out.notesMode = o.notesMode;
	}
	if (typeof o.jotScroll === 'number' && Number.isFinite(o.jotScroll)) {
		out.jotScroll = o.jotScroll;
	}
	for (const key of ['searchTab', 'analysisTab'] as const) {
		const v = o[key];
		if (typeof v === 'string' && v !== '') {
			out[key] = v;
		}
	}
	return out;
}

export function serializePanelState(state: PanelState): string {
	const o: Record<string, unknown> = {
		tab: state.tab,
		notesMode: state.notesMode,
		jotScroll: state.jotScroll
	};
	if (state.searchTab) {
		o.searchTab = state.searchTab;
	}
	if (state.analysisTab) {
		o.analysisTab = state.analysisTab;
	}
	return JSON.stringify(o);
}

export const LEFT_WIDTH = { min: 140, max: 450 } as const;

const NORMAL_ROOT_FONT_PX = 14;

/**
 * How much wider the side panels are drawn than their stored widths: the widths are kept for
 * "Normal" text (a root font of 14 px), and larger text needs wider panels for the same content.
 * A size that cannot be read counts as Normal.
 */
export function panelScale(rootFontSize: string | null | undefined): number {
	const px = parseFloat(rootFontSize ?? '');
	return Number.isFinite(px) && px > 0 ? px / NORMAL_ROOT_FONT_PX : 1;
}
export const RIGHT_WIDTH = { min: 160, max: 1000 } as const;

function clamp(v: number, lo: number, hi: number): number {
	return Math.min(hi, Math.max(lo, Math.round(v)));
}

/** The left panel's width for a pointer at `x`, or a stored width, within its range. */
export function clampLeftWidth(x: number): number {
	return clamp(x, LEFT_WIDTH.min, LEFT_WIDTH.max);
}

/** The right panel's width, within its range. */
export function clampRightWidth(width: number): number {
	return clamp(width, RIGHT_WIDTH.min, RIGHT_WIDTH.max);
}
