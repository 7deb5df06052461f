import { describe, expect, it, vi } from 'vitest';
import { loadComparison, navigateMain, runAnalysis } from './window-data';
import { storedPacing } from '$lib/library/stored-analyses';
import type { LibraryBookDetail } from '$lib/api/records';

const book = (analysesJson: string): LibraryBookDetail => ({
	id: 'x',
	origin: 'bundled',
	title: 'Shore',
	author: 'A. N.',
	source: '',
	wordCount: 0,
	importedAt: '',
	analysesJson
});
const PACING = JSON.stringify({ pacing: [{ sentence_lengths: [3, 4] }] });

function api(
	setting: string | null | Error,
	found: LibraryBookDetail | null | Error = book(PACING)
) {
	return {
		getProjectSetting: vi.fn(async () => {
			if (setting instanceof Error) {
				throw setting;
			}
			return setting;
		}),
		getLibraryBook: vi.fn(async () => {
			if (found instanceof Error) {
				throw found;
			}
			return found;
		})
	};
}

describe('the comparison book of a window', () => {
	it.each([
		['12', 'seed:12'],
		['user:3', 'user:3']
	])('setting %j fetches %j', async (setting, id) => {
		const a = api(setting);
		const c = await loadComparison(a, storedPacing);
		expect(a.getLibraryBook).toHaveBeenCalledWith(id);
		expect(c).toEqual({ title: 'Shore', author: 'A. N.', data: [{ sentence_lengths: [3, 4] }] });
	});

	it.each([
		['no setting', api(null), null],
		['an empty setting', api(''), null],
		['no such book', api('4', null), null],
		['no pacing key', api('4', book('{"chapter":[]}')), null],
		[
			'an error object stored in its place',
			api('4', book('{"pacing":{"error":"No project open"}}')),
			null
		],
		['empty stored analyses', api('4', book('')), null],
		['a failed setting read', api(new Error('locked')), 'Failed to read comparative_book_id:'],
		['malformed stored JSON', api('4', book('{"pacing":')), 'Failed to load comparison book:'],
		['a failed fetch', api('4', new Error('gone')), 'Failed to load comparison book:']
	])('%s gives no comparison', async (_, a, logged) => {
		const log = vi.fn();
		expect(await loadComparison(a, storedPacing, undefined, log)).toBeNull();
		expect(log.mock.calls.map((c) => c[0])).toEqual(logged ? [logged] : []);
	});

	it('logs a failed analysis behind its phrase and goes on without a result', async () => {
		const log = vi.fn();
		expect(
			await runAnalysis(() => Promise.reject('No project open'), 'Pacing analysis failed:', log)
		).toBeNull();
		expect(log).toHaveBeenCalledWith('Pacing analysis failed:', 'No project open');
	});
});

describe('the jump to a passage', () => {
	const target = { chapterId: 3, searchText: 'It was late.', charPosition: 41 };

	it('sends the event to the main window only, then minimises', async () => {
		const calls: string[] = [];
		const shell = {
			emitTo: vi.fn(
				async (label: string, event: string, _payload: unknown) =>
					void calls.push(`${label} ${event}`)
			),
			minimize: vi.fn(async () => void calls.push('minimise'))
		};
		expect(await navigateMain(shell, target)).toBe(true);
		expect(calls).toEqual(['main navigate-to-position', 'minimise']);
		expect(shell.emitTo.mock.calls[0][2]).toEqual(target);
	});

	it('logs a failed send and leaves the window as it is', async () => {
		const log = vi.fn();
		const shell = {
			emitTo: vi.fn(() => Promise.reject('no main window')),
			minimize: vi.fn(async () => {})
		};
		expect(await navigateMain(shell, target, log)).toBe(false);
		expect(shell.minimize).not.toHaveBeenCalled();
		expect(log).toHaveBeenCalledWith('Failed to emit navigation event:', 'no main window');
	});
});
