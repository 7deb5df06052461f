import { describe, expect, it } from 'vitest';
import { runStart, type StartFlow } from './start-flow';

function flow(fields: Partial<StartFlow>): { f: StartFlow; log: string[] } {
	const log: string[] = [];
	const f: StartFlow = {
		active: false,
		minutesField: 25,
		targetField: null,
		show: (t) => void log.push(`show ${t}`),
		wait: async (ms) => void log.push(`wait ${ms}`),
		start: async (req) => void log.push(`start ${JSON.stringify(req)}`),
		clearTarget: () => void log.push('clear target'),
		openEditor: async () => void log.push('editor'),
		toast: (m, type) => void log.push(`${type}: ${m}`),
		reload: async () => void log.push('reload'),
		...fields
	};
	return { f, log };
}

describe('runStart', () => {
	it('counts down, starts, clears the target and opens the editor', async () => {
		const { f, log } = flow({ targetField: 500 });
		expect(await runStart(f)).toBe(true);
		expect(log).toEqual([
			'show 3',
			'wait 800',
			'show 2',
			'wait 800',
			'show 1',
			'wait 800',
			'show GO!',
			'start {"targetMinutes":25,"targetWords":500}',
			'clear target',
			'wait 650',
			'editor',
			'show null'
		]);
	});

	it('refuses a bad form without a countdown', async () => {
		const { f, log } = flow({ minutesField: '' });
		expect(await runStart(f)).toBe(false);
		expect(log).toEqual(['error: Please enter a timer length of at least 1 minute']);
	});

	it('shows a failed start and reloads the list', async () => {
		const { f, log } = flow({
			start: () => Promise.reject(new Error('A sprint is already active'))
		});
		const errors: unknown[] = [];
		const original = console.error;
		console.error = (...args: unknown[]) => void errors.push(args[0]);
		try {
			expect(await runStart(f)).toBe(false);
		} finally {
			console.error = original;
		}
		expect(log.slice(-3)).toEqual([
			'error: Could not start sprint: A sprint is already active',
			'reload',
			'show null'
		]);
		expect(errors).toEqual(['[sprints] start failed:']);
	});
});
