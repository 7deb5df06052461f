// Drawing of the pacing window's waveform on a prepared canvas (logical pixels).
import { fillBackground, font, rotatedText } from './canvas';
import { COMPARISON_COLOUR, MANUSCRIPT_COLOUR } from './chapters';
import { cutTitle, oneDecimal } from './format';
import { PACING, PACING_HEIGHT, pointX, valueY, type PacingLayout } from './pacing';

export interface PacingDrawing {
	layout: PacingLayout;
	series: readonly number[];
	comparison: readonly number[] | null;
	comparisonTitle: string;
	marks: readonly { index: number; title: string }[];
	mean: number;
	/** The part of the drawing that will show, in logical x; points outside are not traced. */
	from?: number;
	to?: number;
	/** The width that shows before the chart is scrolled; the legend keeps to its top right. */
	visibleWidth?: number;
}

function trace(
	ctx: CanvasRenderingContext2D,
	l: PacingLayout,
	values: readonly number[],
	from: number,
	to: number
) {
	for (let i = from; i <= to; i++) {
		const x = pointX(l, i);
		const y = valueY(l, values[i]);
		if (i === from) {
			ctx.moveTo(x, y);
		} else {
			ctx.lineTo(x, y);
		}
	}
}

export function drawPacing(ctx: CanvasRenderingContext2D, d: PacingDrawing): void {
	const l = d.layout;
	const plotBottom = PACING.top + PACING.plotHeight;
	const right = l.width - PACING.right;
	fillBackground(ctx, l.width, PACING_HEIGHT);

	// Grid and scale.
	ctx.font = font(10);
	ctx.textAlign = 'right';
	ctx.textBaseline = 'middle';
	for (let k = 0; k <= 5; k++) {
		const y = PACING.top + PACING.plotHeight * (1 - k / 5);
		ctx.strokeStyle = '#e5e1da';
		ctx.lineWidth = k === 0 ? 1 : 0.5;
		ctx.beginPath();
		ctx.moveTo(PACING.left, y);
		ctx.lineTo(right, y);
		ctx.stroke();
		ctx.fillStyle = '#9e9891';
		ctx.fillText(String(Math.round((l.max * k) / 5)), PACING.left - 6, y);
	}
	ctx.fillStyle = '#6b6560';
	ctx.font = font(11);
	rotatedText(
		ctx,
		'Words per sentence',
		14,
		PACING.top + PACING.plotHeight / 2,
		-Math.PI / 2,
		'center'
	);

	// The stretch of points that can show (one more either side keeps the line continuous).
	const n = d.series.length;
	const from = Math.max(0, Math.floor(((d.from ?? 0) - PACING.left) / l.step) - 1);
	const to = Math.min(n - 1, Math.ceil(((d.to ?? l.width) - PACING.left) / l.step) + 1);

	// Chapter starts.
	ctx.font = font(10);
	ctx.textBaseline = 'middle';
	for (const [k, mark] of d.marks.entries()) {
		const x = pointX(l, Math.min(mark.index, Math.max(0, n - 1)));
		if (k > 0) {
			ctx.strokeStyle = '#b8b2a8';
			ctx.lineWidth = 1;
			ctx.setLineDash([4, 4]);
			ctx.beginPath();
			ctx.moveTo(x, PACING.top);
			ctx.lineTo(x, plotBottom);
			ctx.stroke();
			ctx.setLineDash([]);
		}
		ctx.fillStyle = '#6b6560';
		rotatedText(ctx, cutTitle(mark.title, 28), x + 2, plotBottom + 12, Math.PI / 9, 'left');
	}

	if (to >= from && n > 0) {
		// The manuscript: filled area and line.
		ctx.beginPath();
		trace(ctx, l, d.series, from, to);
		ctx.lineTo(pointX(l, to), plotBottom);
		ctx.lineTo(pointX(l, from), plotBottom);
		ctx.closePath();
		ctx.fillStyle = 'rgba(45, 106, 94, 0.12)';
		ctx.fill();
		ctx.beginPath();
		trace(ctx, l, d.series, from, to);
		ctx.strokeStyle = MANUSCRIPT_COLOUR;
		ctx.lineWidth = 1.5;
		ctx.lineJoin = 'round';
		ctx.stroke();

		if (d.comparison) {
			ctx.beginPath();
			trace(ctx, l, d.comparison, from, to);
			ctx.strokeStyle = COMPARISON_COLOUR;
			ctx.lineWidth = 1.5;
			ctx.stroke();
		}
	}

	// The mean of the raw lengths.
	const meanY = valueY(l, d.mean);
	ctx.strokeStyle = '#7ba89e';
	ctx.lineWidth = 1;
	ctx.setLineDash([6, 4]);
	ctx.beginPath();
	ctx.moveTo(PACING.left, meanY);
	ctx.lineTo(right, meanY);
	ctx.stroke();
	ctx.setLineDash([]);
	ctx.fillStyle = '#4f7f74';
	ctx.font = font(10, '600');
	ctx.textAlign = 'left';
	ctx.textBaseline = 'bottom';
	// The label repeats along a wide chart so that it shows wherever the frame is scrolled.
	for (let x = PACING.left + 4; x < right - 40; x += 1200) {
		ctx.fillText(`avg ${oneDecimal(d.mean)}`, x, meanY - 3);
	}

	if (d.comparison) {
		const text = `${d.comparisonTitle} (squished)`;
		ctx.font = font(11);
		ctx.textAlign = 'right';
		ctx.textBaseline = 'middle';
		const w = ctx.measureText(text).width;
		const end = Math.min(right, (d.visibleWidth ?? l.width) - PACING.right);
		ctx.fillStyle = '#6b6560';
		ctx.fillText(text, end, 14);
		ctx.strokeStyle = COMPARISON_COLOUR;
		ctx.lineWidth = 2;
		ctx.beginPath();
		ctx.moveTo(end - w - 26, 14);
		ctx.lineTo(end - w - 8, 14);
		ctx.stroke();
	}
}
