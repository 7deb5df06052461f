import { describe, expect, it } from 'vitest';
import { installCloseFlush, navigationFromDetail } from './page-events';

describe('the navigation event', () => {
	it.each([
		[
			{ chapterId: 4, searchText: 'Anna', charPosition: 120 },
			{ chapterId: 4, searchText: 'Anna', position: 120 }
		],
		[
			{ chapterId: 4, searchText: 'Anna' },
			{ chapterId: 4, searchText: 'Anna', position: 0 }
		],
		[
			{ chapterId: 4, charPosition: { pmFrom: 3, pmTo: 9 }, caseSensitive: true, wholeWord: false },
			{
				chapterId: 4,
				searchText: '',
				position: { pmFrom: 3, pmTo: 9 },
				caseSensitive: true,
				wholeWord: false
			}
		],
		[{ chapterId: 'x' }, null],
		[null, null],
		['4', null]
	])('%j becomes %j', (detail, request) => {
		expect(navigationFromDetail(detail)).toEqual(request);
	});
});

describe('installCloseFlush', () => {
	it('waits for every installed task, failing or not, and goes with the last removal', async () => {
		const ran: string[] = [];
		const offA = installCloseFlush(async () => void ran.push('workspace'));
		const offB = installCloseFlush(() => Promise.reject(new Error('sprint save failed')));
		const offC = installCloseFlush(async () => void ran.push('sprint'));
		await window.__tlwBeforeClose?.();
		expect(ran).toEqual(['workspace', 'sprint']);
		offA();
		offB();
		expect(window.__tlwBeforeClose).toBeDefined();
		offC();
		expect(window.__tlwBeforeClose).toBeUndefined();
	});
});
