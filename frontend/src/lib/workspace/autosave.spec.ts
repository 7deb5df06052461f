import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Autosave } from './autosave';

const bytes = (n: number) => Uint8Array.of(n);

function setup() {
	const log: string[] = [];
	const autosave = new Autosave({
		save: async (id, b) => {
			log.push(`save ${id}:${b[0]}`);
		},
		afterSave: (id) => {
			log.push(`report ${id}`);
		}
	});
	return { autosave, log };
}

describe('the autosave', () => {
	beforeEach(() => vi.useFakeTimers());
	afterEach(() => vi.useRealTimers());

	it('saves a burst once, 500 ms after the last change, with its latest bytes, then reports', async () => {
		const { autosave, log } = setup();
		for (let i = 1; i <= 5; i++) {
			autosave.change(7, bytes(i));
			await vi.advanceTimersByTimeAsync(400);
		}
		expect(log).toEqual([]);
		await vi.advanceTimersByTimeAsync(99);
		expect(log).toEqual([]);
		await vi.advanceTimersByTimeAsync(1);
		expect(log).toEqual(['save 7:5', 'report 7']);
		expect(autosave.pendingChapter).toBeNull();
	});

	it('flushes at once without the reports, and the timer then finds nothing to save', async () => {
		const { autosave, log } = setup();
		autosave.change(7, bytes(1));
		expect(autosave.pendingChapter).toBe(7);
		await autosave.flush();
		expect(log).toEqual(['save 7:1']);
		await vi.advanceTimersByTimeAsync(1000);
		expect(log).toEqual(['save 7:1']);
		await autosave.flush();
		expect(log).toEqual(['save 7:1']);
	});

	it('saves the pending chapter at once when another chapter changes', async () => {
		const { autosave, log } = setup();
		autosave.change(1, bytes(1));
		autosave.change(2, bytes(2));
		await vi.advanceTimersByTimeAsync(0);
		expect(log).toEqual(['save 1:1']);
		await vi.advanceTimersByTimeAsync(500);
		expect(log).toEqual(['save 1:1', 'save 2:2', 'report 2']);
	});

	it('waits in a flush for a save already on its way', async () => {
		let release!: () => void;
		const saved: number[] = [];
		const autosave = new Autosave({
			save: (_id, b) =>
				new Promise<void>((r) => {
					release = () => {
						saved.push(b[0]);
						r();
					};
				}),
			afterSave: () => {}
		});
		autosave.change(3, bytes(9));
		await vi.advanceTimersByTimeAsync(500);
		let flushed = false;
		const done = autosave.flush().then(() => (flushed = true));
		await vi.advanceTimersByTimeAsync(0);
		expect(flushed).toBe(false);
		release();
		await done;
		expect(saved).toEqual([9]);
	});

	it('goes on after a failed save', async () => {
		const saves: number[] = [];
		const autosave = new Autosave({
			save: async (_id, b) => {
				saves.push(b[0]);
				if (b[0] === 1) {
					throw new Error('disk full');
				}
			},
			afterSave: () => {}
		});
		autosave.change(1, bytes(1));
		await autosave.flush();
		autosave.change(1, bytes(2));
		await autosave.flush();
		expect(saves).toEqual([1, 2]);
	});
});
