import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Sprint } from '$lib/api';
import { fakeBridge } from '../../test/fake-bridge';
import { END_SOUND, SprintStore, WARNING_SOUND } from './sprint.svelte';

const T0 = 1_800_000_000_000;

/** A small stand-in for the sprints table, following the back end's state rules. */
function backEnd(): Map<number, Sprint> {
	const rows = new Map<number, Sprint>();
	fakeBridge.handler = (cmd, a) => {
		const row = rows.get(Number(a.id));
		switch (cmd) {
			case 'create_sprint': {
				const id = rows.size + 1;
				rows.set(id, sprint({ id, target_minutes: Number(a.targetMinutes), status: 'pending' }));
				rows.get(id)!.target_words = (a.targetWords as number | null) ?? null;
				return id;
			}
			case 'start_sprint':
				if (row && row.status === 'pending') {
					Object.assign(row, { status: 'running', started_at: Date.now() });
				}
				return null;
			case 'get_sprint':
				return row ? { ...row } : null;
			case 'get_active_sprint':
				return [...rows.values()].find((r) => ['running', 'paused'].includes(r.status)) ?? null;
			case 'pause_sprint':
				if (row?.status === 'running') {
					row.status = 'paused';
				}
				return null;
			case 'resume_sprint':
				if (row?.status === 'paused') {
					Object.assign(row, { status: 'running', paused_seconds: a.pausedSecondsTotal });
				}
				return null;
			case 'update_sprint_progress':
			case 'finalize_sprint':
				if (row && (cmd === 'finalize_sprint' || ['running', 'paused'].includes(row.status))) {
					Object.assign(row, {
						words_written: a.wordsWritten,
						actual_seconds: a.actualSeconds,
						paused_seconds: a.pausedSeconds,
						pace_samples: a.paceSamples,
						chapter_breakdown: a.chapterBreakdown,
						...(cmd === 'finalize_sprint' ? { status: a.finalStatus } : {})
					});
				}
				return null;
			default:
				return null;
		}
	};
	return rows;
}

function sprint(fields: Partial<Sprint>): Sprint {
	return {
		id: 1,
		created_at: T0,
		started_at: null,
		completed_at: null,
		target_minutes: 1,
		target_words: null,
		actual_seconds: 0,
		paused_seconds: 0,
		words_written: 0,
		pace_samples: '{}',
		chapter_breakdown: '[]',
		status: 'running',
		...fields
	};
}

const sent = (cmd: string) => fakeBridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const play = vi.fn<(path: string) => void>();
const newStore = () => new SprintStore({ now: () => Date.now(), play });
/** Moves the clock to `ms` after T0, running the ticks on the way. */
const at = (ms: number) => vi.advanceTimersByTimeAsync(T0 + ms - Date.now());

beforeEach(() => {
	vi.useFakeTimers({ now: T0 });
	play.mockReset();
});

describe('starting', () => {
	it('refuses a second sprint while one is active', async () => {
		backEnd();
		const store = newStore();
		expect(await store.start({ targetMinutes: 25, targetWords: null })).toBe(1);
		expect(sent('create_sprint')).toEqual([{ targetMinutes: 25, targetWords: null }]);
		await expect(store.start({ targetMinutes: 5, targetWords: 100 })).rejects.toThrow(
			'A sprint is already active'
		);
		expect(sent('create_sprint')).toHaveLength(1);
	});

	it('fails when the new record cannot be read back', async () => {
		backEnd();
		fakeBridge.handler = (cmd) => (cmd === 'create_sprint' ? 7 : null);
		const store = newStore();
		await expect(store.start({ targetMinutes: 5, targetWords: null })).rejects.toThrow(
			'Failed to fetch new sprint'
		);
		expect(store.isActive).toBe(false);
	});
});

describe('the clock', () => {
	it('saves each new window, warns once and finishes itself at the target', async () => {
		const rows = backEnd();
		const store = newStore();
		await store.start({ targetMinutes: 1, targetWords: 50 });
		await at(1000);
		expect(sent('update_sprint_progress')).toHaveLength(1);
		await at(54_999);
		expect(play).not.toHaveBeenCalled();
		expect(sent('update_sprint_progress').map((a) => a.actualSeconds)).toEqual([1, 20, 40]);
		await at(55_000);
		expect(play.mock.calls).toEqual([[WARNING_SOUND]]);
		await at(59_999);
		expect([store.isActive, store.remaining]).toEqual([true, 1]);
		await at(60_000);
		expect(play.mock.calls).toEqual([[WARNING_SOUND], [END_SOUND]]);
		expect(store.isActive).toBe(false);
		expect(sent('finalize_sprint')).toEqual([expect.objectContaining({ actualSeconds: 60 })]);
		expect(rows.get(1)!.status).toBe('completed');
		await at(70_000);
		expect(sent('finalize_sprint')).toHaveLength(1);
	});

	it('stands still while paused and never finishes then', async () => {
		backEnd();
		const store = newStore();
		await store.start({ targetMinutes: 1, targetWords: null });
		await at(10_000);
		await store.pause();
		await at(10 * 60_000);
		expect([store.status, store.elapsed, store.remaining, store.pausedSeconds]).toEqual([
			'paused',
			10,
			50,
			590
		]);
		expect(sent('finalize_sprint')).toEqual([]);
		expect(play).not.toHaveBeenCalled();
	});

	it('sends the previous paused total plus the pause at resume', async () => {
		backEnd();
		const store = newStore();
		await store.start({ targetMinutes: 30, targetWords: null });
		await at(5_000);
		await store.pause();
		await at(35_000);
		await store.resume();
		await at(40_000);
		await store.pause();
		await at(130_000);
		await store.resume();
		expect(sent('resume_sprint')).toEqual([
			{ id: 1, pausedSecondsTotal: 30 },
			{ id: 1, pausedSecondsTotal: 120 }
		]);
		expect(store.elapsed).toBe(10);
	});
});

describe('counting words', () => {
	it('counts by 20-second window and by chapter, only while running', async () => {
		backEnd();
		const store = newStore();
		store.recordWord();
		await store.start({ targetMinutes: 5, targetWords: null });
		await at(5_000);
		store.recordWord();
		store.setActiveChapter(3, 'Harbour');
		await at(19_500);
		store.recordWord();
		store.recordWord();
		await at(45_000);
		store.recordWord();
		await store.pause();
		store.recordWord();
		expect(store.wordsWritten).toBe(4);
		await store.finish();
		expect(sent('finalize_sprint')).toEqual([
			{
				id: 1,
				finalStatus: 'completed',
				wordsWritten: 4,
				actualSeconds: 45,
				pausedSeconds: 0,
				paceSamples: '{"20":3,"60":1}',
				chapterBreakdown: '[{"chapter_id":3,"chapter_title":"Harbour","words":3}]'
			}
		]);
		expect(await store.finish()).toBeNull();
		expect(sent('finalize_sprint')).toHaveLength(1);
	});
});

describe('adopting the active sprint', () => {
	it('leaves a sprint of a reloaded window paused, its clock at the stored seconds', async () => {
		const rows = backEnd();
		// Started ten minutes ago; the last save saw 290 s of writing and 100 s of pauses, so the
		// window was shut for 210 s: that gap counts as paused, not written.
		rows.set(
			4,
			sprint({
				id: 4,
				started_at: T0 - 600_000,
				target_minutes: 10,
				actual_seconds: 290,
				paused_seconds: 100,
				words_written: 6,
				pace_samples: '{"20":4,"300":2}',
				chapter_breakdown: '[{"chapter_id":2,"chapter_title":"Dock","words":6}]'
			})
		);
		const store = newStore();
		await store.init('/p/harbour.tlw');
		expect([store.status, store.elapsed, store.wordsWritten]).toEqual(['paused', 290, 6]);
		expect(sent('pause_sprint')).toEqual([{ id: 4 }]);
		await at(3_600_000);
		expect(store.elapsed).toBe(290);
		await store.resume();
		expect(sent('resume_sprint')).toEqual([{ id: 4, pausedSecondsTotal: 310 + 3600 }]);
		await at(3_609_500);
		expect(sent('update_sprint_progress')).toEqual([]);
		await at(3_610_000);
		expect(sent('update_sprint_progress')).toEqual([
			expect.objectContaining({
				actualSeconds: 300,
				wordsWritten: 6,
				paceSamples: '{"20":4,"300":2}'
			})
		]);
		await store.init('/p/harbour.tlw');
		expect(sent('get_active_sprint')).toHaveLength(1);
	});

	it('reads stored texts that are not JSON as empty', async () => {
		const rows = backEnd();
		rows.set(1, sprint({ started_at: T0, pace_samples: 'oops', chapter_breakdown: '{' }));
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		const store = newStore();
		await store.init('a.tlw');
		expect(warn.mock.calls.map((c) => c[0])).toEqual([
			'[sprint] bad pace_samples JSON',
			'[sprint] bad chapter_breakdown JSON'
		]);
		expect([store.status, store.wordsWritten, store.chapterBreakdown]).toEqual(['paused', 0, '[]']);
	});

	it('tries again after a failed lookup', async () => {
		fakeBridge.handler = () => {
			throw 'No project open';
		};
		vi.spyOn(console, 'debug').mockImplementation(() => {});
		const store = newStore();
		await store.init('a.tlw');
		backEnd();
		await store.init('a.tlw');
		expect(sent('get_active_sprint')).toHaveLength(2);
	});

	it('keeps a sprint with its own project when the window opens another', async () => {
		const rows = backEnd();
		const store = newStore();
		await store.init('a.tlw');
		await store.start({ targetMinutes: 10, targetWords: null });
		await at(30_000);
		store.recordWord();
		await store.release('a.tlw');
		expect(store.status).toBe('running');
		await store.release('b.tlw');
		expect(store.isActive).toBe(false);
		expect(rows.get(1)).toMatchObject({ status: 'paused', actual_seconds: 30, words_written: 1 });
		// The other project's file, with an active sprint of its own under the same id.
		const other = backEnd();
		other.set(1, sprint({ started_at: T0, target_minutes: 45, actual_seconds: 12 }));
		fakeBridge.calls = [];
		await store.init('b.tlw');
		expect(sent('get_active_sprint')).toHaveLength(1);
		expect([store.status, store.targetMinutes, store.elapsed]).toEqual(['paused', 45, 12]);
		await at(20 * 60_000);
		expect(fakeBridge.calls.map((c) => c.cmd)).toEqual(['get_active_sprint', 'pause_sprint']);
	});
});
