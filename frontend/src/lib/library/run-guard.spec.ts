import { describe, expect, it } from 'vitest';
import { HELD_MESSAGES, heldMessages, RunGuard, type RunKind } from './run-guard';

const ANALYSIS = HELD_MESSAGES.analysis;
const IMPORT = HELD_MESSAGES.import;

type Step = ['start', string, RunKind] | ['end', string] | ['prune', string[]];

describe('RunGuard', () => {
	it.each([
		{
			name: 'an analysis run holds until it ends',
			steps: [
				['start', 'analyse-1', 'analysis'],
				['end', 'analyse-1']
			] as Step[],
			seen: [[ANALYSIS], []]
		},
		{
			name: 'an import run holds with its own message until it ends',
			steps: [
				['start', 'import-1', 'import'],
				['end', 'import-1']
			] as Step[],
			seen: [[IMPORT], []]
		},
		{
			name: 'both at once: both messages, analysis first, until the last ends',
			steps: [
				['start', 'import-1', 'import'],
				['start', 'analyse-1', 'analysis'],
				['end', 'import-1'],
				['end', 'import-1'],
				['end', 'analyse-1']
			] as Step[],
			seen: [[IMPORT], [ANALYSIS, IMPORT], [ANALYSIS], []]
		},
		{
			name: 'two runs of one kind: held until both have ended',
			steps: [
				['start', 'analyse-1', 'analysis'],
				['start', 'analyse-2', 'analysis'],
				['end', 'analyse-1'],
				['end', 'analyse-2']
			] as Step[],
			seen: [[ANALYSIS], [ANALYSIS], [ANALYSIS], []]
		},
		{
			name: 'the runs of windows closed mid-run are swept, the others kept',
			steps: [
				['start', 'analyse-1', 'analysis'],
				['start', 'import-1', 'import'],
				['prune', ['main', 'analyse-1']],
				['prune', ['main', 'analyse-1']],
				['prune', ['main']]
			] as Step[],
			seen: [[ANALYSIS], [ANALYSIS, IMPORT], [ANALYSIS], []]
		}
	])('$name', ({ steps, seen }) => {
		const changes: string[][] = [];
		const guard = new RunGuard((kinds) => changes.push(heldMessages(kinds)));
		for (const step of steps) {
			if (step[0] === 'start') {
				guard.started(step[1], step[2]);
			} else if (step[0] === 'end') {
				guard.ended(step[1]);
			} else {
				guard.prune(step[1]);
			}
		}
		expect(changes).toEqual(seen);
		expect(guard.running).toBe(false);
	});

	it('tells a window the runs of the others, leaving out its own', () => {
		const guard = new RunGuard();
		guard.started('import-1', 'import');
		expect([guard.kinds('import-1'), guard.kinds('import-2')]).toEqual([[], ['import']]);
		guard.started('analyse-1', 'analysis');
		expect(guard.kinds('import-1')).toEqual(['analysis']);
	});
});

describe('two creations started in the same instant', () => {
	it('every window names the same one first: the run told first', () => {
		const guard = new RunGuard();
		guard.started('import-1', 'import');
		guard.started('main', 'create');
		expect([guard.before('import-1'), guard.before('main')]).toEqual([[], ['import']]);
		// A window whose own start has not been told yet counts every other run as first.
		expect(guard.before('import-2')).toEqual(['import', 'create']);
		guard.ended('import-1');
		expect(guard.before('main')).toEqual([]);
	});
});
