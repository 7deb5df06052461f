// Drawing of the readability window's chapter chart and sentence charts on prepared canvases
// (logical pixels), in the geometry of readability.ts.
import { fillBackground, font, roundRectPath, rotatedText, textWidth } from './canvas';
import { cutTitle, oneDecimal } from './format';
import {
	CHAPTER_CHART,
	CHAPTER_CHART_HEIGHT,
	SENTENCE_CHART,
	SENTENCE_CHART_HEIGHT,
	barHeight,
	barLeft,
	comparisonLabelY,
	gradeY,
	sentenceX,
	sentenceY,
	tooltipLayout,
	type ChapterChartLayout,
	type SentenceGeometry
} from './readability';

const GRID = '#e5e1da';
const MUTED = '#9e9891';
const ACCENT = '#2d6a5e';
const COMPARE = '#a85a04';

export interface ChapterChartDrawing {
	layout: ChapterChartLayout;
	chapters: readonly { chapter_title: string; grade_level: number }[];
	manuscriptGrade: number;
	/** The standardised comparison series, empty for none. */
	series: readonly number[];
	comparisonTitle: string;
}

export function drawChapterChart(ctx: CanvasRenderingContext2D, d: ChapterChartDrawing): void {
	const l = d.layout;
	const { top, height, left, right } = CHAPTER_CHART;
	const base = top + height;
	const drawRight = l.width - right;
	fillBackground(ctx, l.width, CHAPTER_CHART_HEIGHT);

	ctx.font = font(10);
	ctx.textAlign = 'right';
	ctx.textBaseline = 'middle';
	for (let g = 0; g <= l.top; g += 2) {
		const y = gradeY(l, g);
		ctx.strokeStyle = GRID;
		ctx.lineWidth = 0.5;
		ctx.beginPath();
		ctx.moveTo(left, y);
		ctx.lineTo(drawRight, y);
		ctx.stroke();
		ctx.fillStyle = MUTED;
		ctx.fillText(String(g), left - 6, y);
	}
	ctx.fillStyle = '#6b6560';
	ctx.font = font(11);
	rotatedText(ctx, 'Grade level', 10, top + height / 2, -Math.PI / 2, 'center');

	// The manuscript's grade.
	const my = gradeY(l, d.manuscriptGrade);
	ctx.strokeStyle = '#7ba89e';
	ctx.lineWidth = 1.5;
	ctx.setLineDash([5, 5]);
	ctx.beginPath();
	ctx.moveTo(left, my);
	ctx.lineTo(drawRight, my);
	ctx.stroke();
	ctx.setLineDash([]);
	ctx.fillStyle = '#4f7f74';
	ctx.font = font(10);
	ctx.textAlign = 'left';
	ctx.textBaseline = 'bottom';
	ctx.fillText(`avg ${oneDecimal(d.manuscriptGrade)}`, drawRight + 2, my - 4);

	// Bars, their grades and titles.
	d.chapters.forEach((ch, i) => {
		const x = barLeft(l, i);
		const h = barHeight(l, ch.grade_level);
		ctx.fillStyle = ACCENT;
		ctx.beginPath();
		roundRectPath(ctx, x, base - h, l.barWidth, h, [3, 3, 0, 0]);
		ctx.fill();
		ctx.fillStyle = '#2d2a26';
		ctx.font = font(13, 'bold');
		ctx.textAlign = 'center';
		ctx.textBaseline = 'bottom';
		ctx.fillText(oneDecimal(ch.grade_level), x + l.barWidth / 2, base - h - 6);
		ctx.fillStyle = '#6b6560';
		ctx.font = font(13);
		ctx.textBaseline = 'middle';
		rotatedText(
			ctx,
			cutTitle(ch.chapter_title, 36),
			x + l.barWidth / 2,
			base + 8,
			-Math.PI / 2.4,
			'right'
		);
	});

	if (d.series.length === 0) {
		return;
	}
	// The comparison line, its dots and values, and its legend.
	const points = d.series.map((v, i) => ({
		x: barLeft(l, i) + l.barWidth / 2,
		y: gradeY(l, v),
		v
	}));
	ctx.strokeStyle = COMPARE;
	ctx.lineWidth = 2;
	ctx.beginPath();
	points.forEach((p, i) => (i === 0 ? ctx.moveTo(p.x, p.y) : ctx.lineTo(p.x, p.y)));
	ctx.stroke();
	ctx.font = font(12, 'bold');
	points.forEach((p, i) => {
		ctx.fillStyle = COMPARE;
		ctx.beginPath();
		ctx.arc(p.x, p.y, 3.5, 0, Math.PI * 2);
		ctx.fill();
		const text = oneDecimal(p.v);
		const w = ctx.measureText(text).width + 8;
		const barTop = base - barHeight(l, d.chapters[i]?.grade_level ?? 0);
		const cy = comparisonLabelY(p.y, barTop);
		ctx.beginPath();
		roundRectPath(ctx, p.x - w / 2, cy - 8, w, 16, [3, 3, 3, 3]);
		ctx.fillStyle = 'rgba(255, 255, 255, 0.95)';
		ctx.fill();
		ctx.strokeStyle = COMPARE;
		ctx.lineWidth = 1;
		ctx.stroke();
		ctx.fillStyle = COMPARE;
		ctx.textAlign = 'center';
		ctx.textBaseline = 'middle';
		ctx.fillText(text, p.x, cy);
	});
	ctx.fillStyle = COMPARE;
	ctx.fillRect(40, 6, 14, 2);
	ctx.font = font(11);
	ctx.textAlign = 'left';
	ctx.textBaseline = 'middle';
	ctx.fillText(`${d.comparisonTitle} (standardised)`, 60, 11);
}

const BANDS: [number, number, string][] = [
	[0, 5, 'rgba(45, 106, 94, 0.04)'],
	[5, 8, 'rgba(90, 138, 60, 0.04)'],
	[8, 12, 'rgba(212, 165, 116, 0.04)'],
	[12, Infinity, 'rgba(196, 94, 74, 0.04)']
];

export function drawSentenceChart(
	ctx: CanvasRenderingContext2D,
	g: SentenceGeometry,
	chapterGrade: number
): void {
	const { top, height, left } = SENTENCE_CHART;
	const right = left + g.drawWidth;
	const zeroY = sentenceY(g, 0);
	fillBackground(ctx, g.width, SENTENCE_CHART_HEIGHT);
	for (const [from, to, colour] of BANDS) {
		const y1 = sentenceY(g, Math.min(to, g.high));
		const y0 = sentenceY(g, from);
		if (y0 > y1) {
			ctx.fillStyle = colour;
			ctx.fillRect(left, y1, g.drawWidth, y0 - y1);
		}
	}
	ctx.font = font(10);
	ctx.textAlign = 'right';
	ctx.textBaseline = 'middle';
	for (let v = 0; v <= g.high; v += 4) {
		const y = sentenceY(g, v);
		ctx.strokeStyle = GRID;
		ctx.lineWidth = 0.5;
		ctx.beginPath();
		ctx.moveTo(left, y);
		ctx.lineTo(right, y);
		ctx.stroke();
		ctx.fillStyle = MUTED;
		ctx.fillText(String(v), left - 6, y);
	}
	ctx.fillStyle = '#6b6560';
	ctx.font = font(10);
	rotatedText(ctx, 'Grade level', 9, top + height / 2, -Math.PI / 2, 'center');

	const cy = sentenceY(g, chapterGrade);
	ctx.strokeStyle = '#7ba89e';
	ctx.lineWidth = 1;
	ctx.setLineDash([4, 4]);
	ctx.beginPath();
	ctx.moveTo(left, cy);
	ctx.lineTo(right, cy);
	ctx.stroke();
	ctx.setLineDash([]);
	ctx.fillStyle = '#4f7f74';
	ctx.font = font(9);
	ctx.textAlign = 'left';
	ctx.fillText(`avg ${oneDecimal(chapterGrade)}`, right + 2, cy);

	const n = g.smoothed.length;
	ctx.beginPath();
	for (let k = 0; k < n; k++) {
		const x = sentenceX(g, k);
		const y = sentenceY(g, g.smoothed[k]);
		if (k === 0) {
			ctx.moveTo(x, y);
		} else {
			ctx.lineTo(x, y);
		}
	}
	ctx.lineTo(sentenceX(g, n - 1), zeroY);
	ctx.lineTo(sentenceX(g, 0), zeroY);
	ctx.closePath();
	ctx.fillStyle = 'rgba(45, 106, 94, 0.08)';
	ctx.fill();
	ctx.beginPath();
	for (let k = 0; k < n; k++) {
		const x = sentenceX(g, k);
		const y = sentenceY(g, g.smoothed[k]);
		if (k === 0) {
			ctx.moveTo(x, y);
		} else {
			ctx.lineTo(x, y);
		}
	}
	if (n === 1) {
		ctx.arc(sentenceX(g, 0), sentenceY(g, g.smoothed[0]), 1.5, 0, Math.PI * 2);
	}
	ctx.strokeStyle = ACCENT;
	ctx.lineWidth = 1.5;
	ctx.lineJoin = 'round';
	ctx.stroke();

	ctx.fillStyle = MUTED;
	ctx.font = font(10);
	ctx.textAlign = 'center';
	ctx.textBaseline = 'alphabetic';
	ctx.fillText(`${n} sentences`, left + g.drawWidth / 2, SENTENCE_CHART_HEIGHT - 8);
}

/** The hover marks on a sentence chart's overlay: a dot at the point and the tooltip above it. */
export function drawSentenceHover(
	ctx: CanvasRenderingContext2D,
	g: SentenceGeometry,
	k: number,
	text: string
): void {
	ctx.clearRect(0, 0, g.width, SENTENCE_CHART_HEIGHT);
	const x = sentenceX(g, k);
	const y = sentenceY(g, g.smoothed[k]);
	ctx.beginPath();
	ctx.arc(x, y, 4, 0, Math.PI * 2);
	ctx.fillStyle = ACCENT;
	ctx.fill();
	ctx.strokeStyle = '#fff';
	ctx.lineWidth = 1.5;
	ctx.stroke();
	ctx.font = font(11);
	const box = tooltipLayout(x, y, textWidth(text, font(11)) + 12, g.width);
	ctx.beginPath();
	roundRectPath(ctx, box.left, box.top, box.width, 22, [4, 4, 4, 4]);
	ctx.fillStyle = 'rgba(45, 42, 38, 0.9)';
	ctx.fill();
	ctx.fillStyle = '#fff';
	ctx.textAlign = 'center';
	ctx.textBaseline = 'middle';
	ctx.fillText(text, box.left + box.width / 2, box.top + 11);
}
