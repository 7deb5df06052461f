import { afterEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { getEntities, openProject, setProjectSetting, updateEntity } from './index';
import { callCommand } from './call';
import {
	bindToProject,
	currentProject,
	DROPPED_EDIT_TEXT,
	leaveProject,
	onLeaveProject,
	projectTimeout
} from './project-scope';
import { toastStore } from '$lib/stores/toasts.svelte';

const sent = () => fakeBridge.calls.map((c) => c.cmd);
const PENDING = Symbol('pending');

/** The promise's value, or PENDING when it has not settled once everything queued has run. */
async function settled<T>(p: Promise<T>): Promise<T | typeof PENDING> {
	return Promise.race([p, new Promise<typeof PENDING>((r) => setTimeout(() => r(PENDING), 0))]);
}

/** Answers a command only when the test says so. */
function heldAnswers() {
	const held: { cmd: string; answer: (v: unknown) => void }[] = [];
	fakeBridge.handler = (cmd) =>
		cmd === 'open_project' ? null : new Promise((answer) => held.push({ cmd, answer }));
	return held;
}

const unregister: (() => void)[] = [];
afterEach(() => {
	unregister.splice(0).forEach((u) => u());
	vi.useRealTimers();
});

describe('a window that never opened a project', () => {
	it('sends project commands unchecked (an analysis window reads the open project)', async () => {
		fakeBridge.handler = () => [];
		await expect(getEntities()).resolves.toEqual([]);
		expect(sent()).toEqual(['get_entities']);
	});
});

describe('commands of a project the window has left', () => {
	it('B opens only once every command of A answered; A’s stores are cleared after', async () => {
		await openProject('/p/a.tlw');
		const held = heldAnswers();
		const order: string[] = [];
		unregister.push(onLeaveProject({ reset: () => order.push('reset') }));
		const read = getEntities().then((list) => order.push(`A answered ${list.length}`));
		const opening = openProject('/p/b.tlw');
		expect(await settled(opening)).toBe(PENDING);
		expect(sent()).toEqual(['open_project', 'get_entities']);
		held[0].answer([{ id: 1, name: 'Elizabeth' }]);
		await opening;
		await read;
		expect(order).toEqual(['A answered 1', 'reset']);
		expect(sent()).toEqual(['open_project', 'get_entities', 'open_project']);
	});

	it('a save started for A after B opened is not sent, logged once, and the author told', async () => {
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		await openProject('/p/a.tlw');
		const saveForA = bindToProject(() => setProjectSetting('jot_pad', 'for A'));
		const readForA = bindToProject(() => getEntities());
		await openProject('/p/b.tlw');
		fakeBridge.calls = [];
		const a = saveForA();
		const b = saveForA();
		const r = readForA();
		expect(await settled(Promise.race([a, b, r]))).toBe(PENDING);
		expect(sent()).toEqual([]);
		const lines = warn.mock.calls.map((c) => String(c[0]));
		expect(lines).toEqual([
			'[project] "set_project_setting" was not sent: this window has left the project /p/a.tlw',
			'[project] "get_entities" was not sent: this window has left the project /p/a.tlw'
		]);
		expect(toastStore.toasts.filter((t) => t.message === DROPPED_EDIT_TEXT)).toHaveLength(1);
		warn.mockRestore();
	});

	it('commands that do not need a project are never held back', async () => {
		await openProject('/p/a.tlw');
		const later = bindToProject(() => callCommand('get_palettes'));
		await openProject('/p/b.tlw');
		fakeBridge.handler = () => [];
		await expect(later()).resolves.toEqual([]);
	});
});

describe('leaving a project', () => {
	it('runs the delayed saves and the stores’ flushes in A, waits for them, then clears', async () => {
		vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
		await openProject('/p/a.tlw');
		const order: string[] = [];
		projectTimeout(() => void setProjectSetting('kanban_view', 'scroll 40'), 500);
		unregister.push(
			onLeaveProject({
				// A save that follows another once the first answered still belongs to A.
				flush: async () => {
					await updateEntity(1, 'Elizabeth', 'character', '', '');
					await setProjectSetting('entity_open_id', '1');
				},
				reset: () => order.push(`reset with ${sent().length} sent`)
			})
		);
		const opening = openProject('/p/b.tlw');
		await vi.runAllTimersAsync();
		await opening;
		expect(sent()).toEqual([
			'open_project',
			'set_project_setting',
			'update_entity',
			'set_project_setting',
			'open_project'
		]);
		expect(fakeBridge.calls.at(-1)?.args).toEqual({ filepath: '/p/b.tlw' });
		expect(order).toEqual(['reset with 4 sent']);
		expect(currentProject()?.path).toBe('/p/b.tlw');
	});

	it('a cancelled delayed save is not run on leaving', async () => {
		await openProject('/p/a.tlw');
		const timer = projectTimeout(() => void setProjectSetting('x', 'y'), 500);
		const { clearProjectTimeout } = await import('./project-scope');
		clearProjectTimeout(timer);
		await leaveProject();
		expect(sent()).toEqual(['open_project']);
		expect(currentProject()).toBeNull();
	});

	it('two callers join one leaving; a window with no project leaves at once', async () => {
		await expect(leaveProject()).resolves.toBeUndefined();
		await openProject('/p/a.tlw');
		let flushes = 0;
		unregister.push(onLeaveProject({ flush: () => void flushes++, reset: () => {} }));
		await Promise.all([leaveProject(), leaveProject()]);
		expect(flushes).toBe(1);
	});
});
