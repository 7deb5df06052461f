// The small canvas kit of the analysis windows: canvases sized in logical pixels with a backing
// store at the display's pixel ratio, wide drawings split into tiles, rounded rectangles and
// rotated labels.

export const CHART_FONT = "'Source Sans 3', system-ui, sans-serif";
export const font = (px: number, weight = '') =>
	`${weight ? weight + ' ' : ''}${px}px ${CHART_FONT}`;

/** The display's pixel ratio, 1 when it reports none. */
export function pixelRatio(): number {
	const r = typeof window === 'undefined' ? 1 : window.devicePixelRatio;
	return r > 0 ? r : 1;
}

/**
 * Sizes a canvas to `width` × `height` logical pixels with a backing store `ratio` times larger,
 * and answers its context scaled so that drawing happens in logical pixels.
 */
export function prepareCanvas(
	canvas: HTMLCanvasElement,
	width: number,
	height: number,
	ratio = pixelRatio()
): CanvasRenderingContext2D | null {
	canvas.width = Math.max(1, Math.round(width * ratio));
	canvas.height = Math.max(1, Math.round(height * ratio));
	canvas.style.width = `${width}px`;
	canvas.style.height = `${height}px`;
	const ctx = canvas.getContext('2d');
	ctx?.setTransform(ratio, 0, 0, ratio, 0, 0);
	return ctx;
}

/**
 * The widest backing store, in device pixels, that one canvas of a tiled drawing gets. A canvas
 * past the web view's backing-store limit comes out blank (measured in the application's window:
 * an area of 2^28 device pixels, 571,139 wide at the pacing chart's 470 high); tiles of this width
 * stay far below it whatever the height and pixel ratio, and a wider drawing is made of several
 * tiles side by side with unchanged geometry.
 */
export const TILE_BACKING_PX = 8192;

export interface Tile {
	/** Left edge in the drawing's logical pixels. */
	x: number;
	/** Width in logical pixels. */
	width: number;
}

/** The tiles of a drawing `width` logical pixels wide: whole logical pixels, none wider than the
 *  backing limit allows at `ratio`, the last taking the rest. */
export function planTiles(width: number, ratio: number, limit = TILE_BACKING_PX): Tile[] {
	const step = Math.max(1, Math.floor(limit / ratio));
	const tiles: Tile[] = [];
	const total = Math.max(1, Math.ceil(width));
	for (let x = 0; x < total; x += step) {
		tiles.push({ x, width: Math.min(step, total - x) });
	}
	return tiles;
}

/** Draws one drawing over its tiles: each tile's canvas sees the drawing shifted by its left edge;
 *  `draw` learns the tile, so it may skip what falls outside it. */
export function drawTiled(
	canvases: readonly HTMLCanvasElement[],
	tiles: readonly Tile[],
	height: number,
	draw: (ctx: CanvasRenderingContext2D, tile: Tile) => void,
	ratio = pixelRatio()
): void {
	tiles.forEach((tile, i) => {
		const canvas = canvases[i];
		if (!canvas) {
			return;
		}
		const ctx = prepareCanvas(canvas, tile.width, height, ratio);
		if (!ctx) {
			return;
		}
		ctx.translate(-tile.x, 0);
		draw(ctx, tile);
	});
}

/** Adds a rectangle with the given corner radii (top left, top right, bottom right, bottom left)
 *  to the current path. */
export function roundRectPath(
	ctx: CanvasRenderingContext2D,
	x: number,
	y: number,
	w: number,
	h: number,
	radii: [number, number, number, number]
): void {
	const limit = Math.min(Math.abs(w), Math.abs(h)) / 2;
	const [tl, tr, br, bl] = radii.map((r) => Math.max(0, Math.min(r, limit)));
	ctx.moveTo(x + tl, y);
	ctx.lineTo(x + w - tr, y);
	ctx.arcTo(x + w, y, x + w, y + tr, tr);
	ctx.lineTo(x + w, y + h - br);
	ctx.arcTo(x + w, y + h, x + w - br, y + h, br);
	ctx.lineTo(x + bl, y + h);
	ctx.arcTo(x, y + h, x, y + h - bl, bl);
	ctx.lineTo(x, y + tl);
	ctx.arcTo(x, y, x + tl, y, tl);
	ctx.closePath();
}

/** Writes `text` anchored at (x, y), turned by `angle` radians (negative turns upwards). */
export function rotatedText(
	ctx: CanvasRenderingContext2D,
	text: string,
	x: number,
	y: number,
	angle: number,
	align: CanvasTextAlign = 'right'
): void {
	ctx.save();
	ctx.translate(x, y);
	ctx.rotate(angle);
	ctx.textAlign = align;
	ctx.fillText(text, 0, 0);
	ctx.restore();
}

/** Fills the whole logical area with the chart background. */
export function fillBackground(
	ctx: CanvasRenderingContext2D,
	w: number,
	h: number,
	colour = '#faf8f5'
) {
	ctx.fillStyle = colour;
	ctx.fillRect(0, 0, w, h);
}

/** A tooltip box placed above (x, y) with `gap` between, below it when there is no room above,
 *  and kept `margin` inside the area's left and right edges. */
export function tooltipBox(
	x: number,
	y: number,
	w: number,
	h: number,
	area: { width: number; height: number },
	gap = 8,
	below = 12,
	margin = 2
): { left: number; top: number } {
	let top = y - gap - h;
	if (top < 0) {
		top = y + below;
	}
	top = Math.min(top, Math.max(0, area.height - h));
	let left = x - w / 2;
	left = Math.max(margin, Math.min(left, area.width - w - margin));
	return { left, top };
}

let measurer: CanvasRenderingContext2D | null = null;

/** The width of `text` in the given canvas font, for boxes laid out around a text. */
export function textWidth(text: string, cssFont: string): number {
	if (!measurer) {
		measurer = document.createElement('canvas').getContext('2d');
	}
	if (!measurer) {
		return text.length * 7;
	}
	measurer.font = cssFont;
	return measurer.measureText(text).width;
}
