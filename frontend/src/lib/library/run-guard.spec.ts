import { describe, expect, it } from 'vitest';
import { RunGuard } from './run-guard';

describe('RunGuard', () => {
	it('holds while any run goes on and lets go when the last ends', () => {
		const changes: boolean[] = [];
		const guard = new RunGuard((r) => changes.push(r));
		guard.started('analyse-1');
		guard.started('analyse-2');
		guard.ended('analyse-1');
		expect(guard.running).toBe(true);
		guard.ended('analyse-2');
		guard.ended('analyse-2');
		expect(guard.running).toBe(false);
		expect(changes).toEqual([true, true, true, false]);
	});

	it('drops the runs of windows that were closed mid-run', () => {
		const guard = new RunGuard();
		guard.started('analyse-1');
		guard.started('analyse-2');
		guard.prune(['main', 'analyse-2']);
		expect(guard.running).toBe(true);
		guard.prune(['main']);
		expect(guard.running).toBe(false);
	});
});
