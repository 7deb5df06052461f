// Drawing of the heat map window's chapter grid and sentence timeline on prepared canvases
// (logical pixels). Names are canvas text, never markup.
import { fillBackground, font, rotatedText } from './canvas';
import {
	GRID,
	TIMELINE,
	cellShade,
	gridLayout,
	gridMax,
	parseColour,
	rgba,
	timelineLayout,
	type HeatmapData
} from './heatmap';

export function drawGrid(
	ctx: CanvasRenderingContext2D,
	data: HeatmapData,
	l: ReturnType<typeof gridLayout>
): void {
	fillBackground(ctx, l.width, l.height);
	const max = gridMax(data.chapter_grid ?? []);
	ctx.font = font(11);
	ctx.fillStyle = '#6b6560';
	ctx.textBaseline = 'alphabetic';
	data.chapters.forEach((ch, c) => {
		const x = GRID.label + c * l.column + l.column / 2;
		rotatedText(ctx, ch.title, x, GRID.header - 8, -Math.PI / 4, 'left');
	});
	data.entities.forEach((entity, e) => {
		const y = GRID.header + e * GRID.row;
		const rgb = parseColour(entity.color);
		ctx.font = font(12);
		ctx.fillStyle = entity.color;
		ctx.textAlign = 'right';
		ctx.textBaseline = 'middle';
		ctx.fillText(entity.name, 140, y + GRID.row / 2);
		const row = data.chapter_grid?.[e] ?? [];
		for (let c = 0; c < data.chapters.length; c++) {
			const n = row[c] ?? 0;
			const x = GRID.label + c * l.column;
			const shade = cellShade(n, max);
			ctx.fillStyle = shade.empty ? '#f0ede8' : rgba(rgb, shade.opacity);
			ctx.fillRect(x + 1, y + 1, l.column - 2, GRID.row - 2);
			if (!shade.empty) {
				ctx.font = font(10);
				ctx.fillStyle = shade.whiteText ? '#fff' : '#6b6560';
				ctx.textAlign = 'center';
				ctx.fillText(String(n), x + l.column / 2, y + GRID.row / 2);
			}
		}
	});
}

export function drawTimeline(
	ctx: CanvasRenderingContext2D,
	data: HeatmapData,
	l: ReturnType<typeof timelineLayout>,
	tile: { x: number; width: number }
): void {
	fillBackground(ctx, l.width, l.height);
	const total = data.total_sentences;
	if (!(total > 0)) {
		return;
	}
	const left = TIMELINE.label;
	(data.sentence_chapter_breaks ?? []).forEach((b, i) => {
		const x = left + b * l.tick;
		ctx.strokeStyle = '#e5e1da';
		ctx.lineWidth = 0.5;
		ctx.beginPath();
		ctx.moveTo(x, TIMELINE.header);
		ctx.lineTo(x, l.height - 10);
		ctx.stroke();
		ctx.font = font(9);
		ctx.fillStyle = '#9e9891';
		ctx.textAlign = 'left';
		ctx.textBaseline = 'alphabetic';
		ctx.fillText(data.chapters[i]?.title ?? '', x + 3, 24);
	});
	// Only the sentences that fall in this tile are ticked.
	const first = Math.max(0, Math.floor((tile.x - left) / l.tick) - 1);
	const last = Math.min(total - 1, Math.ceil((tile.x + tile.width - left) / l.tick) + 1);
	data.entities.forEach((entity, e) => {
		const y = TIMELINE.header + e * TIMELINE.row;
		ctx.font = font(11);
		ctx.fillStyle = entity.color;
		ctx.textAlign = 'right';
		ctx.textBaseline = 'middle';
		ctx.fillText(entity.name, 142, y + TIMELINE.row / 2);
		ctx.fillStyle = '#f5f2ed';
		ctx.fillRect(left, y + 2, total * l.tick, 36);
		const row = data.sentence_grid?.[e] ?? [];
		ctx.fillStyle = rgba(parseColour(entity.color));
		for (let s = first; s <= last; s++) {
			if (row[s] === 1) {
				ctx.fillRect(left + s * l.tick, y + 2, Math.max(1, l.tick), 36);
			}
		}
	});
}
