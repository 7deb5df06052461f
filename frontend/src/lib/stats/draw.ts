// The statistics page's canvases: each drawn at the device pixel ratio with the theme's colours.
import {
	cellColour,
	GROWTH,
	HOURLY,
	THIRTY,
	type Calendar,
	type DayBar,
	type GrowthChart,
	type HourBar
} from './figures';

export interface Palette {
	bg: string;
	border: string;
	borderLight: string;
	accent: string;
	danger: string;
	textSecondary: string;
	textMuted: string;
}

const GOAL_COLOUR = '#d97706';
const LIGHT_BAR = '#9ecac2';
const FONT = '"Source Sans 3", system-ui, sans-serif';

const FALLBACKS: Record<keyof Palette, [string, string]> = {
	bg: ['--tlw-bg-warm', '#faf8f5'],
	border: ['--tlw-border', '#e5e1da'],
	borderLight: ['--tlw-border-light', '#eeeae4'],
	accent: ['--tlw-accent', '#2d6a5e'],
	danger: ['--tlw-danger', '#b85450'],
	textSecondary: ['--tlw-text-secondary', '#6b6560'],
	textMuted: ['--tlw-text-muted', '#9e9891']
};

/** The theme's colours from the document root, each with its fixed fall-back. */
export function palette(): Palette {
	const style = getComputedStyle(document.documentElement);
	const out = {} as Palette;
	for (const [key, [name, fallback]] of Object.entries(FALLBACKS)) {
		out[key as keyof Palette] = style.getPropertyValue(name).trim() || fallback;
	}
	return out;
}

/** Sizes the canvas for its display size at the device pixel ratio; answers its scaled context. */
function prepare(
	canvas: HTMLCanvasElement,
	width: number,
	height: number
): CanvasRenderingContext2D | null {
	const ratio = window.devicePixelRatio || 1;
	canvas.width = Math.round(width * ratio);
	canvas.height = Math.round(height * ratio);
	canvas.style.width = `${width}px`;
	canvas.style.height = `${height}px`;
	const ctx = canvas.getContext('2d');
	if (!ctx) {
		return null;
	}
	ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
	ctx.clearRect(0, 0, width, height);
	return ctx;
}

const font = (px: number) => `${px}px ${FONT}`;

function roundedSquare(
	ctx: CanvasRenderingContext2D,
	x: number,
	y: number,
	size: number,
	r: number
) {
	ctx.beginPath();
	ctx.roundRect(x, y, size, size, r);
	ctx.fill();
}

const ROW_LABELS: [number, string][] = [
	[0, 'Sun'],
	[1, 'Mon'],
	[3, 'Wed'],
	[5, 'Fri']
];

export function drawCalendar(canvas: HTMLCanvasElement, cal: Calendar, colours: Palette): void {
	const ctx = prepare(canvas, cal.width, cal.height);
	if (!ctx) {
		return;
	}
	ctx.font = font(10);
	ctx.fillStyle = colours.textMuted;
	ctx.textAlign = 'right';
	ctx.textBaseline = 'middle';
	for (const [row, label] of ROW_LABELS) {
		ctx.fillText(label, 40 - 6, 25 + row * 21 + 9);
	}
	for (const cell of cal.cells) {
		ctx.fillStyle = cellColour(cell.value, cal.max) ?? colours.borderLight;
		roundedSquare(ctx, cell.x, cell.y, cell.size, 3);
	}
	ctx.fillStyle = colours.textSecondary;
	ctx.textAlign = 'left';
	ctx.textBaseline = 'alphabetic';
	for (const m of cal.months) {
		ctx.fillText(m.label, m.x, 25 - 8);
	}
}

export function drawHourly(
	canvas: HTMLCanvasElement,
	width: number,
	chart: { barWidth: number; zeroY: number; bars: HourBar[] },
	colours: Palette
): void {
	const ctx = prepare(canvas, width, HOURLY.height);
	if (!ctx) {
		return;
	}
	ctx.strokeStyle = colours.border;
	ctx.lineWidth = 1;
	ctx.beginPath();
	ctx.moveTo(HOURLY.left, chart.zeroY);
	ctx.lineTo(width - 10, chart.zeroY);
	ctx.stroke();
	ctx.textAlign = 'center';
	for (const bar of chart.bars) {
		const mid = bar.x + chart.barWidth / 2;
		ctx.fillStyle = bar.value > 0 ? colours.accent : colours.danger;
		ctx.fillRect(bar.x, bar.y, chart.barWidth, bar.height);
		ctx.font = font(9);
		ctx.fillStyle = colours.textSecondary;
		if (bar.value > 0) {
			ctx.fillText(`+${bar.value}`, mid, bar.y - 3);
		} else {
			ctx.fillText(String(bar.value), mid, bar.y + bar.height + 10);
		}
		ctx.font = font(10);
		ctx.fillStyle = colours.textMuted;
		ctx.fillText(bar.label, mid, HOURLY.height - 8);
	}
}

export function drawThirty(
	canvas: HTMLCanvasElement,
	width: number,
	chart: { barWidth: number; goalY: number; bars: DayBar[] },
	colours: Palette
): void {
	const ctx = prepare(canvas, width, THIRTY.height);
	if (!ctx) {
		return;
	}
	const base = THIRTY.height - THIRTY.bottom;
	ctx.textAlign = 'center';
	for (const bar of chart.bars) {
		ctx.fillStyle = bar.metGoal ? colours.accent : LIGHT_BAR;
		ctx.fillRect(bar.x, base - bar.height, chart.barWidth, bar.height);
		if (bar.label !== null) {
			ctx.font = font(9);
			ctx.fillStyle = colours.textMuted;
			ctx.fillText(bar.label, bar.x + chart.barWidth / 2, THIRTY.height - 8);
		}
	}
	const right = chart.bars.length
		? chart.bars[chart.bars.length - 1].x + chart.barWidth
		: width - 10;
	ctx.strokeStyle = GOAL_COLOUR;
	ctx.setLineDash([4, 4]);
	ctx.beginPath();
	ctx.moveTo(THIRTY.left, chart.goalY);
	ctx.lineTo(right, chart.goalY);
	ctx.stroke();
	ctx.setLineDash([]);
	ctx.font = font(10);
	ctx.fillStyle = GOAL_COLOUR;
	ctx.textAlign = 'right';
	ctx.fillText('Goal', right, chart.goalY - 4);
}

export function drawGrowth(
	canvas: HTMLCanvasElement,
	width: number,
	chart: GrowthChart,
	colours: Palette,
	group: (n: number) => string
): void {
	const ctx = prepare(canvas, width, GROWTH.height);
	if (!ctx) {
		return;
	}
	ctx.font = font(10);
	ctx.textAlign = 'right';
	ctx.textBaseline = 'middle';
	for (const line of chart.grid) {
		ctx.strokeStyle = colours.borderLight;
		ctx.lineWidth = 1;
		ctx.beginPath();
		ctx.moveTo(GROWTH.left, line.y);
		ctx.lineTo(width - GROWTH.right, line.y);
		ctx.stroke();
		ctx.fillStyle = colours.textMuted;
		ctx.fillText(group(line.label), GROWTH.left - 6, line.y);
	}
	const base = GROWTH.height - GROWTH.bottom;
	const pts = chart.points;
	ctx.beginPath();
	ctx.moveTo(pts[0].x, base);
	for (const p of pts) {
		ctx.lineTo(p.x, p.y);
	}
	ctx.lineTo(pts[pts.length - 1].x, base);
	ctx.closePath();
	ctx.fillStyle = 'rgba(45, 106, 94, 0.1)';
	ctx.fill();
	ctx.beginPath();
	pts.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
	ctx.strokeStyle = colours.accent;
	ctx.lineWidth = 2;
	ctx.stroke();
	ctx.textAlign = 'center';
	ctx.textBaseline = 'alphabetic';
	ctx.fillStyle = colours.textMuted;
	ctx.font = font(9);
	for (const l of chart.labels) {
		ctx.fillText(l.text, l.x, GROWTH.height - 10);
	}
}
