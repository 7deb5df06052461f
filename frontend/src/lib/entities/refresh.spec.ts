import { describe, expect, it } from 'vitest';
import { coalesce } from './refresh';

describe('coalesce', () => {
	it('collapses requests made during a run into one run after it', async () => {
		const releases: (() => void)[] = [];
		let runs = 0;
		const trigger = coalesce(
			() =>
				new Promise<void>((r) => {
					runs++;
					releases.push(r);
				})
		);
		const first = trigger();
		const during = [trigger(), trigger(), trigger()];
		expect(runs).toBe(1);
		releases.shift()!();
		await new Promise((r) => setTimeout(r, 0));
		expect(runs).toBe(2);
		releases.shift()!();
		await Promise.all([first, ...during]);
		expect(runs).toBe(2);
	});

	it('starts afresh after a run that failed', async () => {
		let runs = 0;
		const trigger = coalesce(async () => {
			runs++;
			if (runs === 1) {
				throw new Error('no');
			}
		});
		await expect(trigger()).rejects.toThrow('no');
		await trigger();
		expect(runs).toBe(2);
	});
});
