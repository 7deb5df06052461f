import { afterEach, describe, expect, it, vi } from 'vitest';
import { Lifetime } from './lifetime';

describe('the life of a chapter editor', () => {
	afterEach(() => {
		vi.useRealTimers();
	});

	it('runs nothing it scheduled once ended, and undoes what was registered exactly once', async () => {
		vi.useFakeTimers();
		const life = new Lifetime();
		const ran: string[] = [];
		life.later(() => ran.push('early'), 10);
		life.later(() => ran.push('late'), 100);
		life.frame(() => ran.push('frame'));
		const cancel = life.later(() => ran.push('cancelled'), 10);
		cancel();
		const teardown = vi.fn();
		life.onEnd(teardown);
		await vi.advanceTimersByTimeAsync(50);
		expect(ran.sort()).toEqual(['early', 'frame']);
		life.end();
		life.end();
		life.later(() => ran.push('after end'), 0);
		await vi.advanceTimersByTimeAsync(200);
		expect(ran.sort()).toEqual(['early', 'frame']);
		expect(teardown).toHaveBeenCalledTimes(1);
		expect(life.ended).toBe(true);
	});
});
