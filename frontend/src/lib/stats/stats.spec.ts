import { afterAll, describe, expect, it } from 'vitest';
import type { DailyStats } from '$lib/api';
import {
	calendar,
	cellColour,
	dayRow,
	goalProgress,
	growth,
	hourlyBars,
	hourRow,
	lastThirtyDays,
	storedMetric,
	summary,
	todayRow,
	type DayRow
} from './figures';

// A fixed clock in a zone with summer time: just after local midnight on the day after the clocks
// went forward, when the UTC date is still the day before.
const savedZone = process.env.TZ;
process.env.TZ = 'Europe/London';
afterAll(() => {
	process.env.TZ = savedZone;
});
const at = (y: number, m: number, d: number, h = 0, min = 30) => new Date(y, m - 1, d, h, min);

function rows(values: Record<string, number>, typed: Record<string, number> = {}): DayRow[] {
	const dates = [...new Set([...Object.keys(values), ...Object.keys(typed)])];
	return dates.map((date) =>
		dayRow({ date, net_words: values[date] ?? 0, words_typed: typed[date] ?? 0 } as DailyStats)
	);
}

describe('cards', () => {
	const now = at(2026, 3, 30);

	it('reads a missing figure as 0 and finds today by the local date', () => {
		expect(now.toISOString().slice(0, 10)).toBe('2026-03-29');
		const list = [dayRow({ date: '2026-03-30', active_minutes: 12 } as DailyStats)];
		expect(todayRow(list, now)).toMatchObject({ net_words: 0, words_typed: 0, active_minutes: 12 });
		expect(todayRow([], now)).toMatchObject({ date: '2026-03-30', net_words: 0 });
	});

	it.each([
		['three days without today', { '2026-03-27': 5, '2026-03-28': 5, '2026-03-29': 5 }, 3],
		[
			'three days and today',
			{ '2026-03-27': 5, '2026-03-28': 5, '2026-03-29': 5, '2026-03-30': 1 },
			4
		],
		['a gap the day before yesterday', { '2026-03-25': 9, '2026-03-29': 5, '2026-03-30': 1 }, 2],
		['a negative yesterday ends it', { '2026-03-28': 5, '2026-03-29': -3 }, 0],
		['no rows', {}, 0]
	])('streak: %s', (_name, values, expected) => {
		expect(summary(rows(values), 'net', now).streak).toBe(expected);
	});

	it('averages over the writing days with negative days in the sum, under either metric', () => {
		const list = rows(
			{ '2026-03-01': 300, '2026-03-02': -100, '2026-03-03': 101, '2026-03-30': 50 },
			{ '2026-03-01': 400, '2026-03-30': 70 }
		);
		expect(summary(list, 'net', now)).toEqual({
			today: 50,
			streak: 1,
			activeMinutes: 0,
			average: Math.round(351 / 3),
			best: 300,
			daysWriting: 3
		});
		expect(summary(list, 'typed', now)).toMatchObject({
			today: 70,
			average: 235,
			best: 400,
			daysWriting: 2
		});
	});

	it('fills the goal bar from 0 up to 100 percent and hides it without a goal', () => {
		expect(goalProgress(1500, 1000)).toEqual({ fill: 100, percent: 150 });
		expect(goalProgress(-50, 1000)).toEqual({ fill: 0, percent: -5 });
		expect(goalProgress(335, 1000)?.percent).toBe(34);
		expect(goalProgress(335, 1000)?.fill).toBeCloseTo(33.5);
		expect(goalProgress(10, 0)).toBeNull();
	});

	it.each([
		['net', 'net'],
		['typed', 'typed'],
		['Typed', null],
		[null, null]
	])('the stored metric %s reads as %s', (stored, expected) => {
		expect(storedMetric(stored)).toBe(expected);
	});
});

describe('calendar', () => {
	const month = (m: number) =>
		['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'][m];

	it('lays out a past year whole, Sunday to Saturday, with a label over each month', () => {
		const cal = calendar([], 'net', 2025, at(2026, 3, 30), month);
		// 2025 begins on a Wednesday and ends on a Wednesday: 3 + 365 + 3 days.
		expect(cal.columns).toBe(53);
		expect([cal.width, cal.height]).toEqual([40 + 53 * 21 + 20, 25 + 7 * 21 + 10]);
		expect(cal.cells).toHaveLength(365);
		expect(cal.cells[0]).toMatchObject({ date: '2025-01-01', x: 40, y: 25 + 3 * 21 });
		expect(cal.months.map((m) => m.label)).toEqual(
			month.length ? [...Array(12)].map((_, i) => month(i)) : []
		);
		// January's label sits over the first column whose Sunday is in January (5 January).
		expect(cal.months[0].x).toBe(40 + 21);
	});

	it('ends the current year at today and scales the colours by the year’s best day', () => {
		const list = rows({
			'2026-01-05': 400,
			'2026-03-30': 100,
			'2027-01-01': 9999,
			'2025-12-31': 5000
		});
		const cal = calendar(list, 'net', 2026, at(2026, 3, 30), month);
		expect(cal.cells.at(-1)?.date).toBe('2026-03-30');
		expect(cal.cells).toHaveLength(31 + 28 + 30);
		expect(cal.max).toBe(400);
		expect(calendar([], 'net', 2026, at(2026, 3, 30), month).max).toBe(1);
	});

	it.each([
		[0, null],
		[-5, null],
		[400, 'rgb(45, 106, 94)'],
		[1, 'rgb(207, 217, 213)'],
		[200, 'rgb(140, 171, 164)']
	])('the value %i on a scale of 400 is %s', (value, colour) => {
		expect(cellColour(value, 400)).toBe(colour);
	});
});

describe('charts', () => {
	it('leaves hours whose changes cancel out without a bar', () => {
		const hours = [
			{ hour: 0, net_words: 100, words_added: 100, words_deleted: 0, events: 2 },
			{ hour: 9, net_words: 0, words_added: 50, words_deleted: 50, events: 3 },
			{ hour: 13, net_words: -50, words_added: 0, words_deleted: 50, events: 1 }
		].map((h) => hourRow(h));
		const chart = hourlyBars(hours, 660);
		expect(chart.barWidth).toBe(23);
		expect(chart.bars.map((b) => [b.label, b.value, b.height])).toEqual([
			['12a', 100, 60],
			['1p', -50, 30]
		]);
		expect(chart.bars[0].y + chart.bars[0].height).toBe(chart.zeroY);
		expect(chart.bars[1].y).toBe(chart.zeroY);
	});

	it('draws the last 30 days against 1000 words when the goal is 0', () => {
		const now = at(2026, 3, 30, 23);
		const chart = lastThirtyDays(
			rows({ '2026-03-30': 1200, '2026-03-01': 999, '2026-03-02': -4 }),
			'net',
			0,
			600,
			now
		);
		expect(chart.goal).toBe(1000);
		expect(chart.scale).toBe(1200);
		expect(chart.bars.map((b) => b.date)).toEqual(
			expect.arrayContaining(['2026-03-01', '2026-03-30'])
		);
		expect(chart.bars[0]).toMatchObject({ date: '2026-03-01', metGoal: false, label: '1' });
		expect(chart.bars[1]).toMatchObject({ height: 0, label: null });
		expect(chart.bars[29]).toMatchObject({ metGoal: true, height: 140, label: '30' });
		expect(chart.bars.filter((b) => b.label !== null)).toHaveLength(11);
		expect(chart.barWidth).toBe(16);
	});

	it('labels every k-th point of the growth and needs two points', () => {
		const history: [string, number][] = Array.from({ length: 13 }, (_, i) => [
			`2026-02-${String(i + 1).padStart(2, '0')}`,
			i * 1000
		]);
		const chart = growth(history, 680)!;
		expect(chart.labels.map((l) => l.text)).toEqual([
			'02-01',
			'02-03',
			'02-05',
			'02-07',
			'02-09',
			'02-11',
			'02-13'
		]);
		expect(chart.grid.map((g) => g.label)).toEqual([0, 3000, 6000, 9000, 12000]);
		expect(chart.points[0]).toEqual({ x: 60, y: 170 });
		expect(chart.points[12]).toEqual({ x: 660, y: 20 });
		expect(growth([['2026-01-01', 5]], 600)).toBeNull();
	});
});
