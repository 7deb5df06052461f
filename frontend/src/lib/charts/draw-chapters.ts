// Drawing of the chapter window's two kinds of chart on a prepared canvas (logical pixels).
import { fillBackground, font, rotatedText } from './canvas';
import {
	BAR_CANVAS_HEIGHT,
	BAR_PLOT_HEIGHT,
	GROUPED_CANVAS_HEIGHT,
	slotX,
	type BarLayout
} from './chapters';
import { barValue } from './format';

const MUTED = '#6b6560';
const GRID = '#e5e1da';

export interface BarSeries {
	values: readonly (number | null | undefined)[];
	colour: string;
	/** Colour of the value written over a bar. */
	labelColour: string;
}

export interface SlotText {
	text: string;
	colour: string;
}

export interface LegendItem {
	colour: string;
	text: string;
}

/** Squares and texts right-aligned at the top of the canvas. */
function legend(ctx: CanvasRenderingContext2D, items: readonly LegendItem[], right: number) {
	ctx.font = font(11);
	ctx.textBaseline = 'middle';
	ctx.textAlign = 'left';
	let x = right;
	for (let i = items.length - 1; i >= 0; i--) {
		const w = ctx.measureText(items[i].text).width;
		x -= w;
		ctx.fillStyle = MUTED;
		ctx.fillText(items[i].text, x, 12);
		x -= 16;
		ctx.fillStyle = items[i].colour;
		ctx.fillRect(x, 7, 10, 10);
		x -= 14;
	}
}

function gridLines(
	ctx: CanvasRenderingContext2D,
	left: number,
	right: number,
	top: number,
	height: number,
	max: number,
	format: (v: number) => string
) {
	ctx.font = font(10);
	ctx.textAlign = 'right';
	ctx.textBaseline = 'middle';
	for (let k = 0; k <= 4; k++) {
		const y = top + height * (1 - k / 4);
		ctx.strokeStyle = GRID;
		ctx.lineWidth = k === 0 ? 1 : 0.5;
		ctx.beginPath();
		ctx.moveTo(left, y);
		ctx.lineTo(right, y);
		ctx.stroke();
		ctx.fillStyle = '#9e9891';
		ctx.fillText(format((max * k) / 4), left - 6, y);
	}
}

function slotTitles(
	ctx: CanvasRenderingContext2D,
	l: BarLayout,
	titles: readonly SlotText[],
	y: number
) {
	ctx.font = font(11);
	ctx.textBaseline = 'middle';
	titles.forEach((t, i) => {
		ctx.fillStyle = t.colour;
		rotatedText(ctx, t.text, slotX(l, i) + l.slotWidth / 2, y, -Math.PI / 4, 'right');
	});
}

/** One value per slot and series, the series' bars side by side, 1 px apart. */
export function drawBarChart(
	ctx: CanvasRenderingContext2D,
	l: BarLayout,
	series: readonly BarSeries[],
	titles: readonly SlotText[],
	legendItems: readonly LegendItem[] | null,
	visibleWidth = l.canvasWidth
): void {
	const top = 26;
	const base = top + BAR_PLOT_HEIGHT;
	fillBackground(ctx, l.canvasWidth, BAR_CANVAS_HEIGHT);
	let max = 1;
	for (const s of series) {
		for (const v of s.values) {
			if (typeof v === 'number' && v > max) {
				max = v;
			}
		}
	}
	// Whole numbers on a scale of 10 or more, one decimal below.
	gridLines(ctx, l.left, l.canvasWidth - 10, top, BAR_PLOT_HEIGHT, max, (v) =>
		barValue(max >= 10 ? Math.round(v) : Math.round(v * 10) / 10)
	);
	ctx.font = font(10);
	ctx.textAlign = 'center';
	ctx.textBaseline = 'bottom';
	for (let i = 0; i < l.slots; i++) {
		series.forEach((s, k) => {
			const v = s.values[i];
			if (typeof v !== 'number') {
				return;
			}
			const x = slotX(l, i) + k * (l.barWidth + 1);
			const h = (Math.max(0, v) / max) * BAR_PLOT_HEIGHT;
			ctx.fillStyle = s.colour;
			ctx.fillRect(x, base - h, l.barWidth, h);
			ctx.fillStyle = s.labelColour;
			ctx.fillText(barValue(v), x + l.barWidth / 2, base - h - 3);
		});
	}
	slotTitles(ctx, l, titles, base + 12);
	// The legend keeps to the top right of what shows before the chart is scrolled.
	if (legendItems) {
		legend(ctx, legendItems, Math.min(l.canvasWidth, visibleWidth) - 12);
	}
}

/** Shares in percent, two or four bars a slot, on the scale 0 to 100 with the share under each bar. */
export function drawGroupedChart(
	ctx: CanvasRenderingContext2D,
	l: BarLayout,
	series: readonly { values: readonly ([number, number] | null)[]; colours: [string, string] }[],
	titles: readonly SlotText[],
	legendItems: readonly LegendItem[],
	visibleWidth = l.canvasWidth
): void {
	const top = 26;
	const height = 200;
	const base = top + height;
	fillBackground(ctx, l.canvasWidth, GROUPED_CANVAS_HEIGHT);
	gridLines(ctx, l.left, l.canvasWidth - 10, top, height, 100, (v) => `${v}%`);
	ctx.font = font(10);
	ctx.textAlign = 'center';
	ctx.textBaseline = 'top';
	for (let i = 0; i < l.slots; i++) {
		series.forEach((s, k) => {
			const pair = s.values[i];
			if (!pair) {
				return;
			}
			pair.forEach((share, b) => {
				const x = slotX(l, i) + (k * 2 + b) * (l.barWidth + 1);
				const h = (share / 100) * height;
				ctx.fillStyle = s.colours[b];
				ctx.fillRect(x, base - h, l.barWidth, h);
				ctx.fillText(`${Math.round(share)}%`, x + l.barWidth / 2, base + 3);
			});
		});
	}
	slotTitles(ctx, l, titles, base + 24);
	legend(ctx, legendItems, Math.min(l.canvasWidth, visibleWidth) - 12);
}
