import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
	classifyFailure,
	formatMegabytes,
	NOTHING_INSTALLED_TEXT,
	overlayStatus,
	overlayTitle,
	percentage,
	questionText,
	runUpdateFlow,
	type DownloadEvent,
	type UpdateDeps,
	type UpdateRecord,
	type UpdateView
} from './flow';

function fakeDeps(overrides: Partial<UpdateDeps> = {}) {
	const views: UpdateView[] = [];
	const calls: string[] = [];
	const deps: UpdateDeps = {
		check: vi.fn(async () => ({ version: '0.2.0', notes: 'New things' })),
		downloadAndInstall: vi.fn(async () => undefined),
		restart: vi.fn(async () => {
			calls.push('restart');
		}),
		ask: vi.fn(async (_text: string, o) => {
			calls.push(`ask:${o.title}`);
			return true;
		}),
		message: vi.fn(async (_text: string, o) => {
			calls.push(`message:${o.title}`);
		}),
		openUrl: vi.fn(async () => undefined),
		sleep: (ms: number) => new Promise((r) => setTimeout(r, ms)),
		log: vi.fn(),
		render: (v) => views.push(v),
		downloadPageUrl: 'https://example.invalid/download',
		...overrides
	};
	return { deps, views, calls };
}

describe('figures of the overlay', () => {
	it.each([
		[0, '0.0'],
		[1_048_576, '1.0'],
		[3_565_158, '3.4'],
		[47_815_065, '45.6']
	])('%i bytes show as %s MB', (bytes, text) => {
		expect(formatMegabytes(bytes)).toBe(text);
	});

	it.each([
		[0, 0, 0],
		[5, 0, 0],
		[1, 3, 33],
		[2, 3, 67],
		[1, 200, 1],
		[1, 400, 0],
		[500, 400, 100]
	])('%i of %i is %i%%', (downloaded, total, pct) => {
		expect(percentage(downloaded, total)).toBe(pct);
	});

	it.each<[UpdateView, string, string]>([
		[
			{ phase: 'downloading', version: '1', downloaded: 12_897_484, total: 47_815_065 },
			'Downloading update',
			'12.3 / 45.6 MB · 27%'
		],
		[
			{ phase: 'downloading', version: '1', downloaded: 3_565_158, total: 0 },
			'Downloading update',
			'3.4 MB downloaded…'
		],
		[
			{ phase: 'retrying', version: '1', downloaded: 0, total: 0 },
			'Retrying download…',
			'Connection interrupted — retrying…'
		],
		[
			{ phase: 'installing', version: '1', downloaded: 9, total: 9 },
			'Installing update',
			'The app will close and restart automatically.'
		]
	])('%o', (view, title, status) => {
		expect(overlayTitle(view.phase)).toBe(title);
		expect(overlayStatus(view)).toBe(status);
	});
});

describe('failure classes', () => {
	it.each([
		['error decoding response body', 'interrupted'],
		['Connection reset by peer; signature missing', 'interrupted'],
		['operation timed out', 'interrupted'],
		['signature verification failed', 'not-verified'],
		['invalid minisign pubkey', 'not-verified'],
		['Untrusted comment', 'not-verified'],
		['update failed: disk full', 'failed'],
		['', 'failed']
	])('%s is %s', (text, cls) => {
		expect(classifyFailure(new Error(text))).toBe(cls);
		expect(classifyFailure(text)).toBe(cls);
	});
});

describe('the question', () => {
	it('joins the parts with empty lines, keeping them when there are no notes', () => {
		expect(questionText({ version: '0.2.0', notes: 'Fixes' })).toBe(
			'Version 0.2.0 is available.\n\nFixes\n\nDownload and install now? The app will restart when finished.'
		);
		expect(questionText({ version: '0.2.0', notes: '' })).toBe(
			'Version 0.2.0 is available.\n\n\n\nDownload and install now? The app will restart when finished.'
		);
	});
});

describe('runUpdateFlow', () => {
	beforeEach(() => {
		vi.useFakeTimers();
	});
	afterEach(() => {
		vi.useRealTimers();
	});

	it('shows nothing when no release is offered or the first check fails', async () => {
		for (const check of [async () => null, async () => Promise.reject(new Error('dns error'))]) {
			const { deps, views, calls } = fakeDeps({ check });
			await runUpdateFlow(deps);
			expect(views).toEqual([]);
			expect(calls).toEqual([]);
		}
		const { deps } = fakeDeps({ check: async () => Promise.reject(new Error('offline')) });
		await runUpdateFlow(deps);
		expect(deps.log).toHaveBeenCalledWith('Update failed:', expect.any(Error));
	});

	it('ends when the user chooses Later', async () => {
		const { deps, views } = fakeDeps({ ask: vi.fn(async () => false) });
		await runUpdateFlow(deps);
		expect(views).toEqual([]);
		expect(deps.downloadAndInstall).not.toHaveBeenCalled();
	});

	it('downloads with progress, installs and restarts', async () => {
		const download = vi.fn(async (_r: UpdateRecord, on: (e: DownloadEvent) => void) => {
			on({ event: 'Started', contentLength: 2_097_152 });
			on({ event: 'Progress', chunkLength: 1_048_576 });
			on({ event: 'Progress', chunkLength: null });
			on({ event: 'Finished' });
		});
		const { deps, views, calls } = fakeDeps({ downloadAndInstall: download });
		await runUpdateFlow(deps);
		expect(views.map((v) => [v.phase, v.downloaded, v.total])).toEqual([
			['downloading', 0, 0],
			['downloading', 0, 0],
			['downloading', 0, 2_097_152],
			['downloading', 1_048_576, 2_097_152],
			['downloading', 1_048_576, 2_097_152],
			['installing', 1_048_576, 2_097_152],
			['installing', 1_048_576, 2_097_152]
		]);
		expect(views[0].version).toBe('0.2.0');
		expect(calls).toEqual(['ask:Update Available', 'restart']);
	});

	it('retries after 1.5 s and 3 s, checking again before each retry, then explains the failure', async () => {
		const download = vi.fn(async () => Promise.reject(new Error('operation timed out')));
		const { deps, views, calls } = fakeDeps({ downloadAndInstall: download });
		const done = runUpdateFlow(deps);
		await vi.advanceTimersByTimeAsync(0);
		expect(download).toHaveBeenCalledTimes(1);
		expect(views.at(-1)?.phase).toBe('retrying');
		await vi.advanceTimersByTimeAsync(1499);
		expect(download).toHaveBeenCalledTimes(1);
		await vi.advanceTimersByTimeAsync(1);
		expect(deps.check).toHaveBeenCalledTimes(2);
		expect(download).toHaveBeenCalledTimes(2);
		await vi.advanceTimersByTimeAsync(2999);
		expect(download).toHaveBeenCalledTimes(2);
		await vi.advanceTimersByTimeAsync(1);
		await done;
		expect(download).toHaveBeenCalledTimes(3);
		expect(deps.check).toHaveBeenCalledTimes(3);
		expect(views.at(-1)?.phase).toBe('idle');
		expect(calls).toEqual(['ask:Update Available', 'ask:Update download interrupted']);
		expect(deps.log).toHaveBeenCalledWith(
			'[update] attempt 1/3 failed after 0.0 MB:',
			expect.any(Error)
		);
	});

	it('succeeds on a later attempt', async () => {
		let n = 0;
		const download = vi.fn(async () => {
			n += 1;
			if (n === 1) {
				throw new Error('connection closed');
			}
		});
		const { deps, calls } = fakeDeps({ downloadAndInstall: download });
		const done = runUpdateFlow(deps);
		await vi.advanceTimersByTimeAsync(1500);
		await done;
		expect(calls).toEqual(['ask:Update Available', 'restart']);
	});

	it('does not restart when the repeated check no longer offers the release', async () => {
		let checks = 0;
		const check = vi.fn(async () => (++checks === 1 ? { version: '0.2.0', notes: '' } : null));
		const { deps, calls, views } = fakeDeps({
			check,
			downloadAndInstall: vi.fn(async () => Promise.reject(new Error('incomplete')))
		});
		const done = runUpdateFlow(deps);
		await vi.advanceTimersByTimeAsync(1500);
		await done;
		expect(deps.restart).not.toHaveBeenCalled();
		expect(views.at(-1)?.phase).toBe('idle');
		expect(calls).toEqual(['ask:Update Available', 'message:Update']);
		expect(deps.message).toHaveBeenCalledWith(NOTHING_INSTALLED_TEXT, {
			title: 'Update',
			kind: 'info'
		});
	});

	it('explains a failing restart and offers the download page, with a warning when it cannot open', async () => {
		const { deps, calls } = fakeDeps({
			restart: vi.fn(async () => Promise.reject(new Error('exec failed'))),
			openUrl: vi.fn(async () => Promise.reject(new Error('no browser')))
		});
		await runUpdateFlow(deps);
		expect(calls).toEqual(['ask:Update Available', 'ask:Update failed', 'message:Manual download']);
		expect(deps.openUrl).toHaveBeenCalledWith('https://example.invalid/download');
		expect(deps.log).toHaveBeenCalledWith('Manual download fallback failed:', expect.any(Error));
	});

	it('classes an unverifiable package and closes quietly on Close', async () => {
		let asks = 0;
		const { deps, calls } = fakeDeps({
			downloadAndInstall: vi.fn(async () =>
				Promise.reject(new Error('signature verification failed'))
			),
			ask: vi.fn(async (_t: string, o) => {
				calls.push(`ask:${o.title}`);
				return ++asks === 1;
			})
		});
		const done = runUpdateFlow(deps);
		await vi.advanceTimersByTimeAsync(4500);
		await done;
		expect(calls).toEqual(['ask:Update Available', 'ask:Update could not be verified']);
		expect(deps.openUrl).not.toHaveBeenCalled();
	});
});
