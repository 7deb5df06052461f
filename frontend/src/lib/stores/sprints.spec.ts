import { describe, expect, it } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { SprintReport } from './sprints.svelte';

describe('SprintReport.load', () => {
	it.each([
		['12', 'Query returned no rows', 'Could not load sprint: Query returned no rows', 1],
		['12', null, 'Sprint not found.', 1],
		['abc', null, 'Sprint not found.', 0],
		['1e3', null, 'Sprint not found.', 0]
	])('id %j answered by %j shows %j', async (param, failure, shown, calls) => {
		fakeBridge.handler = () => {
			if (failure) {
				throw failure;
			}
			return null;
		};
		const report = new SprintReport();
		await report.load(param);
		expect([report.loading, report.error]).toEqual([false, shown]);
		expect(fakeBridge.calls).toHaveLength(calls);
	});
});
