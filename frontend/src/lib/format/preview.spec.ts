import { describe, expect, it } from 'vitest';
import {
	bleedInches,
	KEEP_AROUND,
	LOAD_AROUND,
	keptReport,
	lazyRange,
	pageWindow,
	pageFrame,
	reportNote,
	reportRow,
	reportSummary,
	storedOffset,
	timingParts
} from './preview';

describe('lazyRange', () => {
	it.each([
		[[], 10, null],
		[[0], 10, [0, 1, 2]],
		[[5, 4], 10, [2, 3, 4, 5, 6, 7]],
		[[9], 10, [7, 8, 9]],
		[[0], 1, [0]]
	])('visible %j of %i pages loads %j', (visible, count, expected) => {
		expect(lazyRange(visible, count)).toEqual(expected);
	});
});

describe('pageWindow', () => {
	const K = KEEP_AROUND;
	const L = LOAD_AROUND;
	const range = (a: number, b: number) => Array.from({ length: b - a + 1 }, (_, i) => a + i);
	it.each([
		['nothing visible leaves the loaded pages alone', [], 500, [1, 2, 300], [], []],
		[
			'the first view loads the visible pages and their neighbours',
			[0, 1],
			500,
			[],
			range(0, 1 + L),
			[]
		],
		[
			'a page just inside the kept window stays',
			[100],
			500,
			[100 - K, 100 + K],
			range(100 - L, 100 + L),
			[]
		],
		[
			'pages just outside it go',
			[100],
			500,
			[100 - K - 1, 100, 100 + K + 1],
			[...range(100 - L, 99), ...range(101, 100 + L)],
			[100 - K - 1, 100 + K + 1]
		],
		[
			'a jump to the end lets every earlier page go',
			[498, 499],
			500,
			range(0, 5),
			range(498 - L, 499),
			range(0, 5)
		],
		['pages past a shrunken book go', [8, 9], 10, [9, 10, 11], range(8 - L, 8), [10, 11]]
	])('%s', (_name, visible, count, loaded, load, unload) => {
		expect(pageWindow(visible, count, loaded)).toEqual({ load, unload });
	});
});

describe('page frames', () => {
	it.each([
		[JSON.stringify({ bleed_enabled: true }), 0.125],
		[JSON.stringify({ bleed_enabled: true, bleed_in: 0.25 }), 0.25],
		[JSON.stringify({ bleed_enabled: false, bleed_in: 0.25 }), 0],
		['{}', 0],
		['not json', 0]
	])('print layout %s bleeds %f inch', (json, bleed) => {
		expect(bleedInches(json)).toBe(bleed);
	});

	it('a 6 × 9 page with 0.125 inch bleed is 441 px wide with 9 px guides', () => {
		expect(pageFrame(6, 9, 0.125)).toEqual({ width: 441, aspect: '6.125 / 9.25', guide: 9 });
		expect(pageFrame(6, 9, 0)).toEqual({ width: 432, aspect: '6 / 9', guide: 0 });
	});
});

describe('texts', () => {
	it('rounds the timing bar to whole milliseconds', () => {
		const t = timingParts({
			db_load_ms: 1.4,
			ydoc_extract_ms: 2.5,
			markup_build_ms: 0.2,
			typst_compile_ms: 812.6,
			total_ms: 816.7,
			page_count: 3,
			chapter_count: 1
		});
		expect([t.total.text, ...t.phases.map((p) => p.text)]).toEqual([
			'817ms',
			'db:1',
			'ydoc:3',
			'markup:0',
			'compile:813'
		]);
	});

	it.each([
		[true, [{ page: 12, lines: 1 }], '1 chapter left unresolved'],
		[
			false,
			[
				{ page: 12, lines: 1 },
				{ page: 40, lines: 2 }
			],
			'2 chapters ending badly'
		]
	])('report with fix_widows %s reads %j', (fix, pages, summary) => {
		expect(
			reportSummary({ fix_widows: fix, widow_max_lines: 3, widows: pages.length, pages })
		).toBe(summary);
		expect(reportNote(fix)).toMatch(fix ? /^Left alone:/ : /^Turn on Fix widows/);
	});

	it('rows, kept reports and stored offsets', () => {
		expect(reportRow({ page: 3, lines: 1 })).toEqual({ page: 'p.3', lines: '1 line' });
		expect(reportRow({ page: 7, lines: 2 })).toEqual({ page: 'p.7', lines: '2 lines' });
		const empty = { fix_widows: true, widow_max_lines: 3, widows: 0, pages: [] };
		expect(keptReport(empty)).toBeNull();
		expect([
			storedOffset('1200'),
			storedOffset('-3'),
			storedOffset('x'),
			storedOffset(null)
		]).toEqual([1200, 0, 0, 0]);
	});
});
