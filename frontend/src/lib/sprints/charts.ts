// The sprint report's two canvases: words per 20-second window against the goal pace, and the
// running total against the steady line to the target. Both share one frame: a light plot with five
// labelled grid lines and a base line, drawn at the device pixel ratio.
import { clockText, type PaceSample } from './figures';

const HEIGHT = 220;
const M = { left: 52, right: 18, top: 18, bottom: 30 };
const FONT = '10px "Source Sans 3", sans-serif';
const TEAL = '#2d6a5e';
const TEAL_LIGHT = '#9ecac2';
const AMBER = '#d97706';

export interface ChartSprint {
	target_minutes: number;
	target_words: number | null;
}

interface Frame {
	ctx: CanvasRenderingContext2D;
	width: number;
	plotW: number;
	plotH: number;
	/** y of a value on the scale 0..max. */
	y(v: number): number;
}

function frame(canvas: HTMLCanvasElement, yMax: number): Frame | null {
	const width = canvas.parentElement?.clientWidth || 700;
	const ratio = window.devicePixelRatio || 1;
	canvas.width = Math.round(width * ratio);
	canvas.height = Math.round(HEIGHT * ratio);
	canvas.style.width = `${width}px`;
	canvas.style.height = `${HEIGHT}px`;
	const ctx = canvas.getContext('2d');
	if (!ctx) {
		return null;
	}
	ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
	ctx.fillStyle = '#faf8f5';
	ctx.fillRect(0, 0, width, HEIGHT);
	const plotW = width - M.left - M.right;
	const plotH = HEIGHT - M.top - M.bottom;
	const y = (v: number) => M.top + plotH - (v / yMax) * plotH;
	ctx.font = FONT;
	ctx.textAlign = 'right';
	ctx.textBaseline = 'middle';
	for (const f of [0, 0.25, 0.5, 0.75, 1]) {
		const yy = y(f * yMax);
		ctx.strokeStyle = '#eeeae4';
		ctx.lineWidth = 0.5;
		ctx.beginPath();
		ctx.moveTo(M.left, yy);
		ctx.lineTo(M.left + plotW, yy);
		ctx.stroke();
		ctx.fillStyle = '#9e9891';
		ctx.fillText(String(Math.round(f * yMax)), M.left - 8, yy);
	}
	ctx.strokeStyle = '#d0ccc6';
	ctx.lineWidth = 1;
	ctx.beginPath();
	ctx.moveTo(M.left, M.top + plotH);
	ctx.lineTo(M.left + plotW, M.top + plotH);
	ctx.stroke();
	return { ctx, width, plotW, plotH, y };
}

function axisLabel(ctx: CanvasRenderingContext2D, x: number, seconds: number): void {
	ctx.fillStyle = '#9e9891';
	ctx.textAlign = 'center';
	ctx.textBaseline = 'top';
	ctx.fillText(clockText(seconds), x, HEIGHT - M.bottom + 8);
}

/** Words per window as bars, dark where they reach the goal pace, with the goal's dashed line. */
export function drawPaceTimeline(
	canvas: HTMLCanvasElement,
	samples: readonly PaceSample[],
	s: ChartSprint
): void {
	const t = s.target_minutes * 60;
	const goal = s.target_words && t > 0 ? (s.target_words * 20) / t : null;
	const largest = Math.max(0, ...samples.map((p) => p.words));
	const scale = Math.max(1, Math.ceil(Math.max(largest, goal ?? 0, 1) * 1.18));
	const f = frame(canvas, scale);
	if (!f || samples.length === 0) {
		return;
	}
	const { ctx, plotW, plotH } = f;
	const slot = plotW / samples.length;
	const barW = Math.max(2, slot * 0.72);
	const every = Math.max(1, Math.floor(samples.length / 8));
	samples.forEach((p, i) => {
		const h = Math.max(1, (p.words / scale) * plotH);
		const cx = M.left + slot * i + slot / 2;
		ctx.fillStyle = goal !== null && p.words >= goal ? TEAL : TEAL_LIGHT;
		ctx.fillRect(cx - barW / 2, M.top + plotH - h, barW, h);
		if (i % every === 0 || i === samples.length - 1) {
			axisLabel(ctx, cx, p.at);
		}
	});
	if (goal !== null) {
		const yy = f.y(goal);
		ctx.save();
		ctx.setLineDash([4, 4]);
		ctx.strokeStyle = AMBER;
		ctx.lineWidth = 1.2;
		ctx.beginPath();
		ctx.moveTo(M.left, yy);
		ctx.lineTo(M.left + plotW, yy);
		ctx.stroke();
		ctx.restore();
		ctx.fillStyle = AMBER;
		ctx.textAlign = 'left';
		ctx.textBaseline = 'bottom';
		ctx.fillText('goal pace', M.left + 4, yy - 3);
	}
}

/** The running total from (0, 0) with its area, against the steady line to the word target. */
export function drawCumulative(
	canvas: HTMLCanvasElement,
	samples: readonly PaceSample[],
	s: ChartSprint
): void {
	const points: [number, number][] = [[0, 0]];
	let total = 0;
	for (const p of samples) {
		total += p.words;
		points.push([p.at, total]);
	}
	const t = s.target_minutes * 60;
	const last = points[points.length - 1];
	const xMax = Math.max(last[0], t) || 1;
	const yMax = Math.max(last[1], s.target_words ?? 0, 1);
	const f = frame(canvas, yMax);
	if (!f) {
		return;
	}
	const { ctx, plotW, plotH } = f;
	const x = (sec: number) => M.left + (sec / xMax) * plotW;
	const base = M.top + plotH;
	if (s.target_words && t > 0) {
		ctx.save();
		ctx.setLineDash([5, 4]);
		ctx.strokeStyle = AMBER;
		ctx.lineWidth = 1.5;
		ctx.beginPath();
		ctx.moveTo(x(0), f.y(0));
		ctx.lineTo(x(t), f.y(s.target_words));
		ctx.stroke();
		ctx.restore();
	}
	ctx.beginPath();
	ctx.moveTo(x(0), base);
	for (const [px, py] of points) {
		ctx.lineTo(x(px), f.y(py));
	}
	ctx.lineTo(x(last[0]), base);
	ctx.closePath();
	ctx.fillStyle = 'rgba(45, 106, 94, 0.12)';
	ctx.fill();
	ctx.beginPath();
	points.forEach(([px, py], i) =>
		i === 0 ? ctx.moveTo(x(px), f.y(py)) : ctx.lineTo(x(px), f.y(py))
	);
	ctx.strokeStyle = TEAL;
	ctx.lineWidth = 2;
	ctx.stroke();
	ctx.beginPath();
	ctx.arc(x(last[0]), f.y(last[1]), 3.5, 0, Math.PI * 2);
	ctx.fillStyle = TEAL;
	ctx.fill();
	for (let i = 0; i <= 6; i++) {
		axisLabel(ctx, x((xMax * i) / 6), Math.round((xMax * i) / 6));
	}
	// Legend.
	const lx = M.left + 10;
	const ly = M.top + 8;
	ctx.fillStyle = TEAL;
	ctx.fillRect(lx, ly - 1.5, 14, 3);
	ctx.fillStyle = '#6b6560';
	ctx.textAlign = 'left';
	ctx.textBaseline = 'middle';
	ctx.fillText('actual', lx + 18, ly);
	if (s.target_words) {
		ctx.save();
		ctx.setLineDash([5, 4]);
		ctx.strokeStyle = AMBER;
		ctx.lineWidth = 1.5;
		ctx.beginPath();
		ctx.moveTo(lx + 70, ly);
		ctx.lineTo(lx + 84, ly);
		ctx.stroke();
		ctx.restore();
		ctx.fillText('goal pace', lx + 88, ly);
	}
}
