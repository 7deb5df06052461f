import { beforeEach, describe, expect, it } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { WritingStats } from './stats.svelte';
import { toastStore } from './toasts.svelte';

describe('WritingStats', () => {
	let failing: Set<string>;
	let hourly: Record<string, () => Promise<unknown>>;
	let toastsBefore: number;
	const lastToast = () => toastStore.toasts.slice(toastsBefore).at(-1)?.message ?? null;

	beforeEach(() => {
		toastsBefore = toastStore.toasts.length;
		failing = new Set();
		hourly = {};
		fakeBridge.handler = (cmd, args) => {
			if (failing.has(cmd)) {
				throw 'database is locked';
			}
			switch (cmd) {
				case 'get_all_daily_stats':
					return [{ date: '2026-12-01', net_words: 300, words_typed: 400, active_minutes: 9 }];
				case 'get_writing_settings':
					return { daily_goal: 750, session_gap_minutes: 20 };
				case 'get_manuscript_word_history':
					return [['2026-12-01', 5000]];
				case 'get_project_setting':
					return 'typed';
				case 'get_hourly_breakdown':
					return hourly[args.date as string]?.() ?? [];
				default:
					return null;
			}
		};
	});

	// Each failure used to be dropped without a word; what loaded before it stays shown.
	it.each([
		['get_all_daily_stats', 0, 1000, 'net'],
		['get_writing_settings', 1, 1000, 'net'],
		['get_project_setting', 1, 750, 'net'],
		[null, 1, 750, 'typed']
	])('a load with %s failing keeps what came before it', async (fails, rows, goal, metric) => {
		if (fails) {
			failing.add(fails);
		}
		const stats = new WritingStats();
		await stats.load();
		expect([stats.loading, stats.rows.length, stats.dailyGoal, stats.metric]).toEqual([
			false,
			rows,
			goal,
			metric
		]);
		expect(lastToast()).toBe(fails ? 'Could not load the writing stats: database is locked' : null);
	});

	it.each([
		[
			'update_writing_settings',
			(s: WritingStats) => s.saveSettings(),
			'Could not save the writing settings: database is locked'
		],
		[
			'set_project_setting',
			(s: WritingStats) => s.setMetric('typed'),
			'Could not save the stats stream: database is locked'
		],
		[
			'get_hourly_breakdown',
			(s: WritingStats) => s.toggleDay('2026-12-01'),
			'Could not load the hours of the day: database is locked'
		]
	])('a failed %s is shown', async (cmd, act, shown) => {
		failing.add(cmd);
		await act(new WritingStats());
		expect(lastToast()).toBe(shown);
	});

	it('sends the settings and the stream as they stand', async () => {
		const stats = new WritingStats();
		stats.dailyGoal = 1200;
		stats.sessionGap = 45;
		await stats.saveSettings();
		await stats.setMetric('typed');
		expect(fakeBridge.calls.map((c) => [c.cmd, c.args])).toEqual([
			['update_writing_settings', { dailyGoal: 1200, sessionGapMinutes: 45 }],
			['set_project_setting', { key: 'stats_metric', value: 'typed' }]
		]);
		expect(stats.metric).toBe('typed');
	});

	it('keeps the hours of the day chosen last and closes a day chosen again', async () => {
		let answerFirst: (rows: unknown) => void = () => {};
		hourly['2026-12-01'] = () => new Promise((resolve) => (answerFirst = resolve));
		hourly['2026-12-02'] = async () => [{ hour: 9, words_added: 30, words_deleted: 5 }];
		const stats = new WritingStats();
		const first = stats.toggleDay('2026-12-01');
		await stats.toggleDay('2026-12-02');
		answerFirst([{ hour: 3, words_added: 1, words_deleted: 0 }]);
		await first;
		expect([stats.chosen, stats.hoursLoading, stats.hours.map((h) => h.hour)]).toEqual([
			'2026-12-02',
			false,
			[9]
		]);
		await stats.toggleDay('2026-12-02');
		expect(stats.chosen).toBe(null);
	});
});
