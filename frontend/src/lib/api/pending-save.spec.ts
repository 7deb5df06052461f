import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { openProject, setProjectSetting } from './index';
import { PendingSave } from './pending-save';
import { DROPPED_EDIT_TEXT, onLeaveProject } from './project-scope';
import { toastStore } from '$lib/stores/toasts.svelte';

type Step = ['schedule', string] | ['wait', number] | ['flush'] | ['cancel'];

// Writes whose value starts with "bad" fail: "bad-throw" at once, "bad-reject" in its promise.
function recorder() {
	const log: string[] = [];
	const save = new PendingSave<string>({
		delayMs: 500,
		write: (v) => {
			if (v === 'bad-throw') {
				throw new Error(v);
			}
			log.push(`write ${v}`);
			return v === 'bad-reject' ? Promise.reject(new Error(v)) : Promise.resolve();
		},
		onError: (err) => log.push(`error ${(err as Error).message}`),
		afterTimedWrite: (v) => {
			log.push(`after ${v}`);
		}
	});
	return { save, log };
}

describe('a pending save', () => {
	beforeEach(() => vi.useFakeTimers());
	afterEach(() => vi.useRealTimers());

	const cases: { name: string; steps: Step[]; log: string[] }[] = [
		{
			name: 'coalesces a burst into one write of the latest value, 500 ms after the last',
			steps: [
				['schedule', 'a'],
				['wait', 400],
				['schedule', 'b'],
				['wait', 400],
				['schedule', 'c'],
				['wait', 499]
			],
			log: []
		},
		{
			name: 'writes the latest value once the wait runs out, then its follow-up',
			steps: [
				['schedule', 'a'],
				['wait', 400],
				['schedule', 'c'],
				['wait', 500],
				['wait', 2000]
			],
			log: ['write c', 'after c']
		},
		{
			name: 'writes at once on flush, without the follow-up; the timer then finds nothing',
			steps: [['schedule', 'a'], ['flush'], ['wait', 1000], ['flush']],
			log: ['write a']
		},
		{
			name: 'drops the value on cancel',
			steps: [['schedule', 'a'], ['cancel'], ['wait', 1000], ['flush']],
			log: []
		},
		{
			name: 'writes again after a cancel',
			steps: [['schedule', 'a'], ['cancel'], ['schedule', 'b'], ['wait', 500]],
			log: ['write b', 'after b']
		},
		{
			name: 'reports a write that throws and goes on with the next',
			steps: [['schedule', 'bad-throw'], ['flush'], ['schedule', 'b'], ['flush']],
			log: ['error bad-throw', 'write b']
		},
		{
			name: 'reports a write that rejects, still runs the follow-up, and goes on',
			steps: [
				['schedule', 'bad-reject'],
				['wait', 500],
				['schedule', 'b'],
				['wait', 500]
			],
			log: ['write bad-reject', 'error bad-reject', 'after bad-reject', 'write b', 'after b']
		}
	];

	it.each(cases)('$name', async ({ steps, log: expected }) => {
		const { save, log } = recorder();
		for (const step of steps) {
			if (step[0] === 'schedule') {
				save.schedule(step[1]);
			} else if (step[0] === 'wait') {
				await vi.advanceTimersByTimeAsync(step[1]);
			} else if (step[0] === 'flush') {
				await save.flush();
			} else {
				save.cancel();
			}
		}
		expect(log).toEqual(expected);
	});

	it('tells what waits, and nothing once it was written', async () => {
		const { save } = recorder();
		expect([save.pending, save.value]).toEqual([false, undefined]);
		save.schedule('a');
		expect([save.pending, save.value]).toEqual([true, 'a']);
		await save.flush();
		expect([save.pending, save.value]).toEqual([false, undefined]);
	});

	it('sends a write only after the one before it ended, and a flush waits for both', async () => {
		const release: (() => void)[] = [];
		const log: string[] = [];
		const save = new PendingSave<string>({
			delayMs: 500,
			write: (v) => {
				log.push(`start ${v}`);
				return new Promise<void>((r) => release.push(() => (log.push(`end ${v}`), r())));
			},
			onError: (err) => log.push(`error ${err}`)
		});
		save.schedule('a');
		await vi.advanceTimersByTimeAsync(500);
		save.schedule('b');
		let flushed = false;
		const done = save.flush().then(() => (flushed = true));
		await vi.advanceTimersByTimeAsync(0);
		expect(log).toEqual(['start a']);
		release[0]();
		await vi.advanceTimersByTimeAsync(0);
		expect(log).toEqual(['start a', 'end a', 'start b']);
		expect(flushed).toBe(false);
		release[1]();
		await done;
		expect(log).toEqual(['start a', 'end a', 'start b', 'end b']);
	});
});

describe('a pending save and the project it was scheduled in', () => {
	const settings = () =>
		fakeBridge.calls.map((c) =>
			c.cmd === 'set_project_setting' ? `${c.args.key}=${c.args.value}` : c.cmd
		);

	function jot() {
		const errors: unknown[] = [];
		const save = new PendingSave<string>({
			delayMs: 500,
			write: (v) => setProjectSetting('jot', v),
			onError: (err) => errors.push(err)
		});
		return { save, errors };
	}

	it('is written to the project being left before the next one opens', async () => {
		await openProject('/p/a.tlw');
		const { save, errors } = jot();
		save.schedule('for A');
		await openProject('/p/b.tlw');
		expect(settings()).toEqual(['open_project', 'jot=for A', 'open_project']);
		expect(save.pending).toBe(false);
		await save.flush();
		expect(errors).toEqual([]);
	});

	it('never waits for a value of a project left, and the next project’s values go out', async () => {
		await openProject('/p/a.tlw');
		const { save, errors } = jot();
		// A value that arrives while the window is leaving A, after its pending saves were written.
		const off = onLeaveProject({ flush: () => save.schedule('late for A'), reset: () => {} });
		await openProject('/p/b.tlw');
		off();
		await save.flush();
		expect(toastStore.toasts.map((t) => t.message)).toEqual([DROPPED_EDIT_TEXT]);
		save.schedule('for B');
		await save.flush();
		expect(settings()).toEqual(['open_project', 'open_project', 'jot=for B']);
		expect(errors).toEqual([]);
	});

	it('leaves an application-wide value to its own wait, whichever project is open', async () => {
		vi.useFakeTimers();
		await openProject('/p/a.tlw');
		const written: string[] = [];
		const save = new PendingSave<string>({
			delayMs: 300,
			appWide: true,
			write: (v) => written.push(v),
			onError: () => {}
		});
		save.schedule('width 300');
		const opening = openProject('/p/b.tlw');
		await vi.advanceTimersByTimeAsync(0);
		await opening;
		expect(written).toEqual([]);
		await vi.advanceTimersByTimeAsync(300);
		expect(written).toEqual(['width 300']);
		vi.useRealTimers();
	});
});
