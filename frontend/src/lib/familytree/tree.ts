// The stored family tree and the rules of its canvas: reading the stored text against the current
// characters, writing it back, the generation grid, the connection rule with the kind of a new
// line, new ids, tree names and the character search. Plain data in, plain data out.
import {
	readDiagram,
	type Diagram,
	type DiagramItem,
	type Viewport
} from '$lib/flowcharts/diagram';

export const GRID_X = 16;
export const GRID_Y = 260;
export const CARD_WIDTH = 180;
export const CARD_HEIGHT = 184;
export const MIN_ZOOM = 0.25;
export const MAX_ZOOM = 3;
export const DEFAULT_COLOR = '#2d6a5e';

export type Side = 'top' | 'bottom' | 'left' | 'right';
export type LineKind = 'parent' | 'spouse' | 'sibling' | 'other';
export const LINE_KINDS: readonly LineKind[] = ['parent', 'spouse', 'sibling', 'other'];

export interface Point {
	x: number;
	y: number;
}

export interface TreeCard {
	id: string;
	type: 'character';
	position: Point;
	data: { characterId: number };
}

export interface TreeLine {
	id: string;
	type: 'family';
	source: string;
	sourceHandle: string | null;
	target: string;
	targetHandle: string | null;
	data: { kind: LineKind; label: string };
}

function isRecord(v: unknown): v is Record<string, unknown> {
	return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** The character a stored card shows, or null when it names none. */
export function cardCharacterId(card: DiagramItem): number | null {
	const data = card.data;
	if (!isRecord(data)) {
		return null;
	}
	const id = data.characterId;
	return typeof id === 'number' && Number.isInteger(id) ? id : null;
}

/**
 * Reads stored tree text: only the cards of current characters are kept, and only the lines whose
 * both ends are kept cards. Unreadable text gives an empty tree.
 */
export function readTree(
	text: string | null | undefined,
	characterIds: ReadonlySet<number>
): Diagram {
	const d = readDiagram(text);
	const nodes = d.nodes.filter((n) => {
		const id = cardCharacterId(n);
		return id !== null && characterIds.has(id);
	});
	const kept = new Set(nodes.map((n) => n.id));
	const edges = d.edges.filter(
		(e) =>
			typeof e.source === 'string' &&
			typeof e.target === 'string' &&
			kept.has(e.source) &&
			kept.has(e.target)
	);
	return { nodes, edges, viewport: d.viewport };
}

const CARD_FIELDS = ['id', 'type', 'position', 'data'];
const LINE_FIELDS = ['id', 'type', 'source', 'sourceHandle', 'target', 'targetHandle', 'data'];

function pick(item: DiagramItem, fields: readonly string[]): Record<string, unknown> {
	const out: Record<string, unknown> = {};
	for (const f of fields) {
		if (item[f] !== undefined) {
			out[f] = item[f];
		}
	}
	return out;
}

/**
 * The stored text: "nodes", "edges" and "viewport" in that order. What the canvas adds of its own
 * while it runs (measured sizes, selection, dragging) is not stored.
 */
export function writeTree(
	nodes: readonly DiagramItem[],
	edges: readonly DiagramItem[],
	viewport: Viewport
): string {
	return JSON.stringify({
		nodes: nodes.map((n) => pick(n, CARD_FIELDS)),
		edges: edges.map((e) => pick(e, LINE_FIELDS)),
		viewport: { x: viewport.x, y: viewport.y, zoom: viewport.zoom }
	});
}

/** The nearest grid point: x to a multiple of 16, y to a multiple of 260. */
export function snapToGrid(p: Point): Point {
	return {
		x: Math.round(p.x / GRID_X) * GRID_X + 0,
		y: Math.round(p.y / GRID_Y) * GRID_Y + 0
	};
}

/** A screen point (client coordinates) in flow coordinates of a canvas drawn at `origin`. */
export function screenToFlow(screen: Point, origin: Point, viewport: Viewport): Point {
	return {
		x: (screen.x - origin.x - viewport.x) / viewport.zoom,
		y: (screen.y - origin.y - viewport.y) / viewport.zoom
	};
}

/** The width of the side panels that slide in over the canvas. */
export const PANEL_WIDTH = 280;
const PANEL_CLEARANCE = 24;

/**
 * The viewport a tree opens with while the tree list covers the canvas's left edge: moved right
 * just enough that the leftmost card stands clear of the list, otherwise unchanged.
 */
export function clearOfLeftPanel(
	viewport: Viewport,
	cards: readonly { position: Point }[],
	panelOpen: boolean
): Viewport {
	if (!panelOpen || cards.length === 0) {
		return viewport;
	}
	const left = Math.min(...cards.map((c) => c.position.x)) * viewport.zoom + viewport.x;
	const wanted = PANEL_WIDTH + PANEL_CLEARANCE;
	return left >= wanted ? viewport : { ...viewport, x: viewport.x + (wanted - left) };
}

export function generationOf(y: number): number {
	return Math.round(y / GRID_Y);
}

/** A new card for a character, placed at the grid point nearest `at`. */
export function newTreeCard(characterId: number, at: Point, id: string): TreeCard {
	return { id, type: 'character', position: snapToGrid(at), data: { characterId } };
}

/** The prefix, 8 base-36 characters of a random number, the last 4 base-36 characters of the time. */
export function newTreeId(
	prefix: 'tn_' | 'te_',
	random: () => number = Math.random,
	now: () => number = Date.now
): string {
	const r = random().toString(36).slice(2, 10).padEnd(8, '0');
	return prefix + r + now().toString(36).slice(-4);
}

/** "Tree N" with the smallest N from 1 that no tree has as its exact name. */
export function nextTreeName(names: readonly string[]): string {
	const taken = new Set(names);
	let n = 1;
	while (taken.has(`Tree ${n}`)) {
		n++;
	}
	return `Tree ${n}`;
}

export interface Connection {
	source: string;
	target: string;
	sourceHandle?: string | null;
	targetHandle?: string | null;
}

export const MESSAGES = {
	side: 'A card’s side can only connect to another card’s side.',
	sideGeneration: 'Side links must stay within the same generation.',
	tops: 'A card’s top can only connect to a parent’s bottom.',
	bottoms: 'A card’s bottom can only connect to a child’s top.',
	generation: 'A parent must sit a generation above the child.'
} as const;

export type ConnectionVerdict = { ok: true; kind: LineKind } | { ok: false; message: string };

const isSide = (h: string) => h === 'left' || h === 'right';

/**
 * The connection rule: whether a drag from one handle to another may become a line, and of which
 * kind. Generations come from the cards' last known positions; an unknown one is not checked.
 */
export function checkConnection(
	c: Connection,
	positions: ReadonlyMap<string, Point>
): ConnectionVerdict {
	const s = c.sourceHandle ?? null;
	const t = c.targetHandle ?? null;
	const sp = positions.get(c.source);
	const tp = positions.get(c.target);
	if (s === null || t === null || s === '' || t === '') {
		const wide = sp && tp ? Math.abs(tp.x - sp.x) > Math.abs(tp.y - sp.y) : false;
		return { ok: true, kind: wide ? 'spouse' : 'parent' };
	}
	const sg = sp ? generationOf(sp.y) : null;
	const tg = tp ? generationOf(tp.y) : null;
	if (isSide(s) || isSide(t)) {
		if (!(isSide(s) && isSide(t))) {
			return { ok: false, message: MESSAGES.side };
		}
		if (sg !== null && tg !== null && sg !== tg) {
			return { ok: false, message: MESSAGES.sideGeneration };
		}
		return { ok: true, kind: 'spouse' };
	}
	if (s === t) {
		return { ok: false, message: s === 'top' ? MESSAGES.tops : MESSAGES.bottoms };
	}
	const [parentGen, childGen] = s === 'bottom' ? [sg, tg] : [tg, sg];
	if (parentGen !== null && childGen !== null && parentGen >= childGen) {
		return { ok: false, message: MESSAGES.generation };
	}
	return { ok: true, kind: 'parent' };
}

/** Whether a line with the same ends and handles is already there. */
export function isDuplicateLine(c: Connection, lines: readonly DiagramItem[]): boolean {
	return lines.some(
		(e) =>
			e.source === c.source &&
			e.target === c.target &&
			(e.sourceHandle ?? null) === (c.sourceHandle ?? null) &&
			(e.targetHandle ?? null) === (c.targetHandle ?? null)
	);
}

export function newTreeLine(c: Connection, kind: LineKind, id: string): TreeLine {
	return {
		id,
		type: 'family',
		source: c.source,
		sourceHandle: c.sourceHandle ?? null,
		target: c.target,
		targetHandle: c.targetHandle ?? null,
		data: { kind, label: '' }
	};
}

/** A line's kind: absent means "parent"; any value that is not a kind is drawn as "parent". */
export function lineKind(data: unknown): LineKind {
	const kind = isRecord(data) ? data.kind : undefined;
	return LINE_KINDS.includes(kind as LineKind) ? (kind as LineKind) : 'parent';
}

export function lineLabel(data: unknown): string {
	const label = isRecord(data) ? data.label : undefined;
	return typeof label === 'string' ? label : '';
}

/** Card positions by id, leaving out cards without a usable position. */
export function positionsOf(nodes: readonly DiagramItem[]): Map<string, Point> {
	const out = new Map<string, Point>();
	for (const n of nodes) {
		const p = n.position;
		if (isRecord(p) && typeof p.x === 'number' && typeof p.y === 'number') {
			out.set(n.id, { x: p.x, y: p.y });
		}
	}
	return out;
}

export interface CharacterLike {
	name: string;
	subtitle?: string | null;
}

/** The characters whose name or subtitle holds the trimmed search text, ignoring case. */
export function searchCharacters<T extends CharacterLike>(
	characters: readonly T[],
	text: string
): T[] {
	const q = text.trim().toLowerCase();
	if (q === '') {
		return [...characters];
	}
	return characters.filter(
		(c) => c.name.toLowerCase().includes(q) || (c.subtitle ?? '').toLowerCase().includes(q)
	);
}

/** The name a character editor commit sends: the trimmed text, or null when empty or unchanged. */
export function nameToSend(typed: string, stored: string): string | null {
	const name = typed.trim();
	return name === '' || name === stored ? null : name;
}

/** Whether an editor field differs from the stored text, an absent one counting as empty. */
export function textChanged(typed: string, stored: string | null | undefined): boolean {
	return typed !== (stored ?? '');
}
