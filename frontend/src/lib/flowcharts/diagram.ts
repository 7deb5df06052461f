// The stored flow chart diagram: reading the text kept by the back end, writing it back with its
// keys in a fixed order, card content with its defaults, new card ids, chart names and zoom keys.

export interface Viewport {
	x: number;
	y: number;
	zoom: number;
}

/** A card or line as the canvas keeps it; fields the canvas adds of its own are kept as they are. */
export type DiagramItem = Record<string, unknown> & { id: string };

export interface Diagram {
	nodes: DiagramItem[];
	edges: DiagramItem[];
	viewport: Viewport;
}

export const DEFAULT_VIEWPORT: Viewport = { x: 0, y: 0, zoom: 1 };

function isRecord(v: unknown): v is Record<string, unknown> {
	return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function readViewport(v: unknown): Viewport {
	if (!isRecord(v)) {
		return { ...DEFAULT_VIEWPORT };
	}
	const num = (n: unknown, d: number) => (typeof n === 'number' && Number.isFinite(n) ? n : d);
	const zoom = num(v.zoom, 1);
	return { x: num(v.x, 0), y: num(v.y, 0), zoom: zoom > 0 ? zoom : 1 };
}

/** Reads stored diagram text; anything unreadable gives an empty diagram with the default view. */
export function readDiagram(text: string | null | undefined): Diagram {
	let parsed: unknown;
	try {
		parsed = JSON.parse(text ?? '');
	} catch {
		return { nodes: [], edges: [], viewport: { ...DEFAULT_VIEWPORT } };
	}
	if (!isRecord(parsed)) {
		return { nodes: [], edges: [], viewport: { ...DEFAULT_VIEWPORT } };
	}
	const items = (v: unknown) =>
		Array.isArray(v)
			? (v.filter((i) => isRecord(i) && typeof i.id === 'string') as DiagramItem[])
			: [];
	return {
		nodes: items(parsed.nodes),
		edges: items(parsed.edges),
		viewport: readViewport(parsed.viewport)
	};
}

// What the canvas notes on cards and lines while it runs. It is stored with them but describes the
// canvas that noted it, not the chart: a card handed to a new canvas with its old measured size
// counts as measured before its connection handles are found, and that canvas then never lays out
// the card's lines.
const CANVAS_CARD_FIELDS = ['measured', 'selected', 'dragging'];
const CANVAS_LINE_FIELDS = ['selected'];

function withoutFields<T extends object>(items: readonly T[], fields: readonly string[]): T[] {
	let changed = false;
	const out = items.map((item) => {
		if (!fields.some((f) => f in item)) {
			return item;
		}
		changed = true;
		const copy = { ...item } as Record<string, unknown>;
		for (const f of fields) {
			delete copy[f];
		}
		return copy as T;
	});
	return changed ? out : (items as T[]);
}

/**
 * Cards and lines as a newly built canvas should receive them: without the fields a canvas keeps
 * of its own accord, so it measures every card afresh and draws every line. The same arrays come
 * back when no item holds such a field.
 */
export function forNewCanvas<N extends object, E extends object>(
	nodes: readonly N[],
	edges: readonly E[]
): { nodes: N[]; edges: E[] } {
	return {
		nodes: withoutFields(nodes, CANVAS_CARD_FIELDS),
		edges: withoutFields(edges, CANVAS_LINE_FIELDS)
	};
}

/** The stored text: "nodes", "edges" and "viewport" in that order. */
export function writeDiagram(d: Diagram): string {
	return JSON.stringify({ nodes: d.nodes, edges: d.edges, viewport: d.viewport });
}

/** A card's content with the defaults for absent or mistyped fields. */
export interface CardContent {
	label: string;
	description: string;
	showTitle: boolean;
	showDescription: boolean;
	showPhotos: boolean;
	images: number[];
}

export function cardContent(data: unknown): CardContent {
	const d = isRecord(data) ? data : {};
	return {
		label: typeof d.label === 'string' ? d.label : '',
		description: typeof d.description === 'string' ? d.description : '',
		showTitle: d.showTitle !== false,
		showDescription: d.showDescription === true,
		showPhotos: d.showPhotos !== false,
		images: Array.isArray(d.images) ? d.images.filter((i): i is number => Number.isInteger(i)) : []
	};
}

/** "n_", 8 base-36 characters of a random number, the last 4 base-36 characters of the time. */
export function newCardId(
	random: () => number = Math.random,
	now: () => number = Date.now
): string {
	const r = random().toString(36).slice(2, 10).padEnd(8, '0');
	return 'n_' + r + now().toString(36).slice(-4);
}

/** A new card 200 and 120 flow units in from the top-left corner of the visible area. */
export function newCard(viewport: Viewport, id: string): DiagramItem {
	return {
		id,
		type: 'rect',
		position: { x: -viewport.x / viewport.zoom + 200, y: -viewport.y / viewport.zoom + 120 },
		data: { label: '', description: '', linkType: null, linkId: null }
	};
}

/** "Chart N" with the smallest N from 1 that no chart has as its exact name. */
export function nextChartName(names: readonly string[]): string {
	const taken = new Set(names);
	let n = 1;
	while (taken.has(`Chart ${n}`)) {
		n++;
	}
	return `Chart ${n}`;
}

export const MIN_ZOOM = 0.2;
export const MAX_ZOOM = 8;
const KEY_MAX_ZOOM = 4;
const ZOOM_STEP = 1.2;

/**
 * The viewport after a zoom key ("+", "=", "-", "_" or "0"), keeping the flow point under the
 * centre (cx, cy) fixed; null when the key is not a zoom key or the zoom would not change. A key
 * never moves the zoom against its direction: above 4, "+" leaves it where it is.
 */
export function zoomKeyViewport(
	key: string,
	vp: Viewport,
	cx: number,
	cy: number
): Viewport | null {
	let z: number;
	if (key === '+' || key === '=') {
		if (vp.zoom >= KEY_MAX_ZOOM) {
			return null;
		}
		z = Math.min(KEY_MAX_ZOOM, vp.zoom * ZOOM_STEP);
	} else if (key === '-' || key === '_') {
		if (vp.zoom <= MIN_ZOOM) {
			return null;
		}
		z = Math.max(MIN_ZOOM, Math.min(KEY_MAX_ZOOM, vp.zoom / ZOOM_STEP));
		if (z >= vp.zoom) {
			z = vp.zoom / ZOOM_STEP;
		}
	} else if (key === '0') {
		z = 1;
	} else {
		return null;
	}
	if (z === vp.zoom) {
		return null;
	}
	const px = (cx - vp.x) / vp.zoom;
	const py = (cy - vp.y) / vp.zoom;
	return { x: cx - px * z, y: cy - py * z, zoom: z };
}
