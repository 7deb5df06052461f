// The writing statistics page's figures, worked out from the daily rows: today's row, the streak,
// best day, days writing and average, and the geometry of the year calendar and the three charts.
// Dates are local calendar dates (YYYY-MM-DD); every function takes "now" from its caller.
import type { DailyStats, HourlyStats } from '$lib/api';

export type Metric = 'net' | 'typed';

export interface DayRow {
	date: string;
	words_added: number;
	words_deleted: number;
	net_words: number;
	active_minutes: number;
	words_typed: number;
}

export interface HourRow {
	hour: number;
	words_added: number;
	words_deleted: number;
	net_words: number;
	events: number;
}

const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);

/** A stored row with every missing figure read as 0. */
export function dayRow(r: DailyStats): DayRow {
	return {
		date: typeof r.date === 'string' ? r.date : '',
		words_added: num(r.words_added),
		words_deleted: num(r.words_deleted),
		net_words: num(r.net_words),
		active_minutes: num(r.active_minutes),
		words_typed: num(r.words_typed)
	};
}

export function hourRow(r: HourlyStats): HourRow {
	return {
		hour: num(r.hour),
		words_added: num(r.words_added),
		words_deleted: num(r.words_deleted),
		net_words: num(r.net_words),
		events: num(r.events)
	};
}

/** The metric a stored `stats_metric` names, or null for anything else. */
export function storedMetric(value: string | null | undefined): Metric | null {
	return value === 'net' || value === 'typed' ? value : null;
}

const pad = (n: number) => String(n).padStart(2, '0');

/** The local date text of a moment. */
export function localDate(d: Date): string {
	return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

/** Noon of a local date, the moment a date is read at when it is formatted or stepped. */
export function noon(date: string): Date {
	const [y, m, d] = date.split('-').map(Number);
	return new Date(y, m - 1, d, 12);
}

function daysBefore(now: Date, n: number): string {
	return localDate(new Date(now.getFullYear(), now.getMonth(), now.getDate() - n, 12));
}

export function valueOf(row: DayRow | undefined, metric: Metric): number {
	if (!row) {
		return 0;
	}
	return metric === 'typed' ? row.words_typed : row.net_words;
}

const ZERO: DayRow = {
	date: '',
	words_added: 0,
	words_deleted: 0,
	net_words: 0,
	active_minutes: 0,
	words_typed: 0
};

export function todayRow(rows: readonly DayRow[], now: Date): DayRow {
	const today = localDate(now);
	return rows.find((r) => r.date === today) ?? { ...ZERO, date: today };
}

export interface Summary {
	today: number;
	streak: number;
	activeMinutes: number;
	average: number;
	best: number;
	daysWriting: number;
}

export function summary(rows: readonly DayRow[], metric: Metric, now: Date): Summary {
	const byDate = new Map(rows.map((r) => [r.date, r]));
	let streak = 0;
	for (let i = 0; i < 365; i++) {
		if (valueOf(byDate.get(daysBefore(now, i)), metric) > 0) {
			streak++;
		} else if (i > 0) {
			break;
		}
	}
	const values = rows.map((r) => valueOf(r, metric));
	const daysWriting = values.filter((v) => v > 0).length;
	const sum = values.reduce((a, b) => a + b, 0);
	const today = todayRow(rows, now);
	return {
		today: valueOf(today, metric),
		streak,
		activeMinutes: today.active_minutes,
		average: daysWriting === 0 ? 0 : Math.round(sum / daysWriting),
		best: values.length === 0 ? 0 : Math.max(...values),
		daysWriting
	};
}

/**
 * The goal bar's fill (percent, 0 to 100: a day that took words away shows an empty bar, as a
 * negative width would be dropped and fill it) and its rounded label figure; null without a goal.
 */
export function goalProgress(
	value: number,
	goal: number
): { fill: number; percent: number } | null {
	if (!(goal > 0)) {
		return null;
	}
	const share = (value / goal) * 100;
	return { fill: Math.max(0, Math.min(100, share)), percent: Math.round(share) };
}

// ---------------------------------------------------------------- calendar

export const CELL = 18;
export const GAP = 3;
export const CAL_LEFT = 40;
export const CAL_TOP = 25;

export interface CalendarCell {
	x: number;
	y: number;
	size: number;
	date: string;
	value: number;
}

export interface Calendar {
	width: number;
	height: number;
	columns: number;
	cells: CalendarCell[];
	months: { x: number; label: string }[];
	max: number;
}

export function calendar(
	rows: readonly DayRow[],
	metric: Metric,
	year: number,
	now: Date,
	monthName: (month: number) => string
): Calendar {
	const first = new Date(year, 0, 1, 12);
	const start = new Date(year, 0, 1 - first.getDay(), 12);
	const last = new Date(year, 11, 31, 12);
	const end = new Date(year, 11, 31 + (6 - last.getDay()), 12);
	const days = Math.round((end.getTime() - start.getTime()) / 86_400_000) + 1;
	const columns = Math.ceil(days / 7);
	const prefix = `${year}-`;
	const byDate = new Map(rows.map((r) => [r.date, r]));
	const yearMax = Math.max(
		0,
		...rows.filter((r) => r.date.startsWith(prefix)).map((r) => valueOf(r, metric))
	);
	const max = yearMax > 0 ? yearMax : 1;
	const today = localDate(now);
	const cells: CalendarCell[] = [];
	const months: { x: number; label: string }[] = [];
	let lastMonth = -1;
	for (let col = 0; col < columns; col++) {
		for (let row = 0; row < 7; row++) {
			const day = new Date(
				start.getFullYear(),
				start.getMonth(),
				start.getDate() + col * 7 + row,
				12
			);
			const date = localDate(day);
			if (day.getFullYear() !== year || date > today) {
				continue;
			}
			const x = CAL_LEFT + col * (CELL + GAP);
			cells.push({
				x,
				y: CAL_TOP + row * (CELL + GAP),
				size: CELL,
				date,
				value: valueOf(byDate.get(date), metric)
			});
			if (row === 0 && day.getMonth() !== lastMonth) {
				lastMonth = day.getMonth();
				months.push({ x, label: monthName(lastMonth) });
			}
		}
	}
	return {
		width: CAL_LEFT + columns * (CELL + GAP) + 20,
		height: CAL_TOP + 7 * (CELL + GAP) + 10,
		columns,
		cells,
		months,
		max
	};
}

/** A cell's fill: null for the empty colour, else the shade of the value on the year's scale. */
export function cellColour(value: number, max: number): string | null {
	if (value <= 0) {
		return null;
	}
	const q = Math.min(1, Math.max(0.15, value / max));
	const part = (base: number, span: number) => Math.round(base + (1 - q) * span);
	return `rgb(${part(45, 190)}, ${part(106, 130)}, ${part(94, 140)})`;
}

/** The cell under a point of the canvas, if any. */
export function cellAt(cells: readonly CalendarCell[], x: number, y: number): CalendarCell | null {
	return cells.find((c) => x >= c.x && x <= c.x + c.size && y >= c.y && y <= c.y + c.size) ?? null;
}

// ---------------------------------------------------------------- hourly chart

export function hourLabel(hour: number): string {
	const h = hour % 12 === 0 ? 12 : hour % 12;
	return `${h}${hour < 12 ? 'a' : 'p'}`;
}

export interface HourBar {
	hour: number;
	value: number;
	x: number;
	/** Top edge of the bar. */
	y: number;
	height: number;
	label: string;
}

export const HOURLY = { height: 160, left: 45, bottom: 25, top: 15 };

export function hourlyBars(
	rows: readonly HourRow[],
	width: number
): { barWidth: number; zeroY: number; bars: HourBar[] } {
	const values = Array.from(
		{ length: 24 },
		(_, h) => rows.find((r) => r.hour === h)?.net_words ?? 0
	);
	const scale = Math.max(1, ...values.map(Math.abs));
	const plot = HOURLY.height - HOURLY.top - HOURLY.bottom;
	const zeroY = HOURLY.top + plot / 2;
	const barWidth = Math.max(16, (width - 60) / 24 - 2);
	const bars: HourBar[] = [];
	values.forEach((value, hour) => {
		if (value === 0) {
			return;
		}
		const height = (Math.abs(value) / scale) * (plot / 2);
		bars.push({
			hour,
			value,
			x: HOURLY.left + hour * (barWidth + 2),
			y: value > 0 ? zeroY - height : zeroY,
			height,
			label: hourLabel(hour)
		});
	});
	return { barWidth, zeroY, bars };
}

export interface HourlySummary {
	net: number;
	added: number;
	deleted: number;
	activeHours: number;
}

export function hourlySummary(rows: readonly HourRow[]): HourlySummary {
	return rows.reduce(
		(s, r) => ({
			net: s.net + r.net_words,
			added: s.added + r.words_added,
			deleted: s.deleted + r.words_deleted,
			activeHours: s.activeHours + (r.events > 0 ? 1 : 0)
		}),
		{ net: 0, added: 0, deleted: 0, activeHours: 0 }
	);
}

// ---------------------------------------------------------------- last 30 days

export const THIRTY = { height: 180, left: 50, bottom: 25, top: 15 };

export interface DayBar {
	date: string;
	value: number;
	x: number;
	height: number;
	metGoal: boolean;
	/** The day of the month under every third bar and the last. */
	label: string | null;
}

export function lastThirtyDays(
	rows: readonly DayRow[],
	metric: Metric,
	goalSetting: number,
	width: number,
	now: Date
): { goal: number; scale: number; barWidth: number; goalY: number; bars: DayBar[] } {
	const byDate = new Map(rows.map((r) => [r.date, r]));
	const days = Array.from({ length: 30 }, (_, i) => {
		const date = daysBefore(now, 29 - i);
		return { date, value: valueOf(byDate.get(date), metric) };
	});
	const goal = goalSetting === 0 ? 1000 : goalSetting;
	const scale = Math.max(1, goal, ...days.map((d) => d.value));
	const plot = THIRTY.height - THIRTY.top - THIRTY.bottom;
	const barWidth = Math.max(12, (width - 60) / 30 - 2);
	const bars = days.map((d, i) => ({
		...d,
		x: THIRTY.left + i * (barWidth + 2),
		height: d.value > 0 ? (d.value / scale) * plot : 0,
		metGoal: d.value >= goal,
		label: i % 3 === 0 || i === 29 ? String(Number(d.date.slice(8))) : null
	}));
	return { goal, scale, barWidth, goalY: THIRTY.top + plot - (goal / scale) * plot, bars };
}

// ---------------------------------------------------------------- manuscript growth

export const GROWTH = { height: 200, left: 60, right: 20, top: 20, bottom: 30 };

export interface GrowthChart {
	points: { x: number; y: number }[];
	grid: { y: number; label: number }[];
	labels: { x: number; text: string }[];
}

export function growth(history: readonly [string, number][], width: number): GrowthChart | null {
	if (history.length < 2) {
		return null;
	}
	const scale = Math.max(1, ...history.map(([, w]) => w));
	const plotW = width - GROWTH.left - GROWTH.right;
	const plotH = GROWTH.height - GROWTH.top - GROWTH.bottom;
	const points = history.map(([, words], i) => ({
		x: GROWTH.left + (i / (history.length - 1)) * plotW,
		y: GROWTH.top + plotH - (words / scale) * plotH
	}));
	const grid = [0, 0.25, 0.5, 0.75, 1].map((f) => ({
		y: GROWTH.top + plotH - f * plotH,
		label: Math.round(f * scale)
	}));
	const k = Math.max(1, Math.floor(history.length / 6));
	const labels = history
		.map(([date], i) => ({ i, x: points[i].x, text: date.slice(5, 10) }))
		.filter(({ i }) => i % k === 0)
		.map(({ x, text }) => ({ x, text }));
	return { points, grid, labels };
}
