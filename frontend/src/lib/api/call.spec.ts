import { describe, expect, it, vi } from 'vitest';

import { DamageWatch, callCommand, looksLikeDamage } from './call';
import { toastStore } from '$lib/stores/toasts.svelte';
import { fakeBridge } from '../../test/fake-bridge';

describe('damage phrases', () => {
	it.each([
		['database disk image is MALFORMED', true],
		['file is not a database', true],
		['Disk I/O error', true],
		['database corruption at line 5', true],
		['unable to open database file', true],
		['No project open', false],
		[undefined, false],
		[null, false],
		[new Error('file is not a database'), true]
	])('%s -> %s', (failure, damaged) => {
		expect(looksLikeDamage(failure)).toBe(damaged);
	});
});

describe('DamageWatch', () => {
	it('warns at most once every 30 seconds, the first time always', () => {
		const start = 1_700_000_000_000;
		let now = start;
		const warned: unknown[] = [];
		const watch = new DamageWatch(
			() => now,
			(f) => warned.push(f)
		);
		watch.check('No project open');
		expect(warned).toEqual([]);
		watch.check('file is not a database');
		expect(warned).toEqual(['file is not a database']);
		now += 10_000;
		watch.check('database disk image is malformed');
		expect(warned).toHaveLength(1);
		now += 19_999;
		watch.check('malformed');
		expect(warned).toHaveLength(1);
		now = start + 31_000;
		watch.check('malformed again');
		expect(warned).toEqual(['file is not a database', 'malformed again']);
	});
});

describe('callCommand', () => {
	it('sends an empty object when there are no arguments and passes the reply on', async () => {
		fakeBridge.handler = () => 'en_US';
		await expect(callCommand('get_spell_language')).resolves.toBe('en_US');
		expect(fakeBridge.calls).toEqual([{ cmd: 'get_spell_language', args: {} }]);
	});

	it('rejects with the same value, showing one error toast and one console entry per interval', async () => {
		vi.useFakeTimers();
		vi.setSystemTime(1_700_000_000_000);
		const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
		const failure = 'database disk image is malformed';
		fakeBridge.handler = () => {
			throw failure;
		};

		await expect(callCommand('get_chapters')).rejects.toBe(failure);
		expect(toastStore.toasts.at(-1)).toMatchObject({
			type: 'error',
			message: expect.stringMatching(/^There may be a problem with your project file\./)
		});
		expect(errors).toHaveBeenCalledWith('[db] possible database damage:', failure);

		vi.advanceTimersByTime(10_000);
		await expect(callCommand('get_chapters')).rejects.toBe(failure);
		expect(errors).toHaveBeenCalledTimes(1);

		// the warning stays 30 s, then leaves
		vi.advanceTimersByTime(19_999);
		expect(toastStore.toasts.some((t) => t.type === 'error')).toBe(true);
		vi.advanceTimersByTime(1);
		expect(toastStore.toasts).toEqual([]);

		vi.advanceTimersByTime(1_000);
		await expect(callCommand('get_chapters')).rejects.toBe(failure);
		expect(errors).toHaveBeenCalledTimes(2);
	});
});
