import { describe, expect, it, vi } from 'vitest';
import type { Sprint } from '$lib/api/records';
import {
	chapterRows,
	clockText,
	countdownText,
	durationText,
	highlights,
	paceNeeded,
	paceSamples,
	reportFigures,
	rowFigures,
	startLabel,
	startRequest
} from './figures';

function sprint(fields: Partial<Sprint>): Sprint {
	return {
		id: 1,
		created_at: 0,
		started_at: 0,
		completed_at: null,
		target_minutes: 25,
		target_words: null,
		actual_seconds: 0,
		paused_seconds: 0,
		words_written: 0,
		pace_samples: '{}',
		chapter_breakdown: '[]',
		status: 'completed',
		...fields
	};
}

/** Pace samples text of consecutive windows with these counts. */
const windows = (...counts: number[]) =>
	JSON.stringify(Object.fromEntries(counts.map((c, i) => [String((i + 1) * 20), c])));

describe('time texts', () => {
	it.each([
		[3725, '62:05', '62m 5s', '62:05'],
		[0, '00:00', '0s', '0:00'],
		[45, '00:45', '45s', '0:45'],
		[1500, '25:00', '25m', '25:00'],
		[200, '03:20', '3m 20s', '3:20'],
		[125, '02:05', '2m 5s', '2:05']
	])('%i s: bar %s, duration %s, axis %s', (s, bar, duration, axis) => {
		expect([countdownText(s), durationText(s), clockText(s)]).toEqual([bar, duration, axis]);
	});
});

describe('starting from the form', () => {
	it.each([
		[25, 500, { perMinute: '20', secondsPerWord: '3.0' }],
		[30, 100, { perMinute: '3.3', secondsPerWord: '18' }],
		[10, 1000, { perMinute: '100', secondsPerWord: '0.6' }],
		[25, null, null],
		[0, 500, null]
	])('pace needed for %s min and %s words', (minutes, target, shown) => {
		expect(paceNeeded(minutes, target)).toEqual(shown);
	});

	it.each([
		[true, '25', '', { error: 'A sprint is already in progress — finish it first' }],
		[false, '0', '', { error: 'Please enter a timer length of at least 1 minute' }],
		[false, '', '', { error: 'Please enter a timer length of at least 1 minute' }],
		[false, '5', '0', { error: 'Target words must be a positive number (or leave blank)' }],
		[false, '5', '', { targetMinutes: 5, targetWords: null }],
		[false, 25, 500, { targetMinutes: 25, targetWords: 500 }]
	])('active %s, timer %j, target %j', (active, minutes, target, outcome) => {
		expect(startRequest(active, minutes, target)).toEqual(outcome);
	});
});

describe('the list', () => {
	const now = new Date(2026, 11, 16, 15, 0).getTime();
	const daysAgo = (d: number) => new Date(2026, 11, 16 - d, 9, 5).getTime();

	it.each([
		[0, 'Today · 9:05 AM'],
		[1, 'Yesterday · 9:05 AM'],
		[3, 'Sun · 9:05 AM'],
		[10, 'Dec 6 · 9:05 AM']
	])('a sprint finished %i days ago reads %s', (d, label) => {
		expect(startLabel(sprint({ completed_at: daysAgo(d) }), now, 'en-US')).toBe(label);
	});

	it('falls back to the creation time', () => {
		expect(startLabel(sprint({ created_at: daysAgo(1) }), now, 'en-US')).toBe(
			'Yesterday · 9:05 AM'
		);
	});

	it.each([
		[{ actual_seconds: 0, target_minutes: 15, words_written: 80 }, '15m', '0'],
		[{ actual_seconds: 90, words_written: 100 }, '1m 30s', '66.7']
	])('row figures of %j', (fields, duration, wpm) => {
		expect(rowFigures(sprint(fields))).toEqual({ duration, wpm });
	});
});

describe('the report', () => {
	it('reads samples in time order and drops chapters without words', () => {
		expect(paceSamples('{"60":2,"20":5,"40":0}')).toEqual([
			{ at: 20, words: 5 },
			{ at: 40, words: 0 },
			{ at: 60, words: 2 }
		]);
		expect(
			chapterRows(
				'[{"chapter_id":1,"chapter_title":"A","words":0},{"chapter_id":2,"chapter_title":"B","words":3},{"chapter_id":3,"chapter_title":"C","words":9}]'
			).map((c) => c.chapter_title)
		).toEqual(['C', 'B']);
		expect(chapterRows('[{"chapter_id":1,"chapter_title":"A","words":0}]')).toEqual([]);
	});

	it('reads texts that are not JSON as empty', () => {
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		expect([paceSamples('{oops'), chapterRows('nope'), paceSamples('')]).toEqual([[], [], []]);
		expect(warn).toHaveBeenCalledTimes(2);
	});

	it.each([
		[
			'600 words in 20 min, target 500 in 25',
			{ words_written: 600, actual_seconds: 1200, target_words: 500, pace_samples: windows(9, 30) },
			{ avgWpm: 30, peakWpm: 90, goalWpm: 20, targetPercent: 100 }
		],
		[
			'no samples, no time, no target',
			{ words_written: 5 },
			{ avgWpm: 0, peakWpm: 0, goalWpm: null, targetPercent: null }
		],
		[
			'a third of the target',
			{ words_written: 100, actual_seconds: 300, target_words: 300 },
			{ avgWpm: 20, peakWpm: 0, goalWpm: 12, targetPercent: 33 }
		]
	])('figures: %s', (_name, fields, figures) => {
		const s = sprint(fields);
		expect(reportFigures(s, paceSamples(s.pace_samples))).toEqual(figures);
	});

	const labels = (fields: Partial<Sprint>) => {
		const s = sprint({ paused_seconds: 5, ...fields });
		return highlights(
			s,
			paceSamples(s.pace_samples),
			chapterRows(s.chapter_breakdown),
			'en-US'
		).map((h) => `${h.label}: ${h.detail}`);
	};

	it.each([
		['target just missed', { target_words: 100, words_written: 99 }, []],
		[
			'target hit',
			{ target_words: 100, words_written: 100 },
			['Goal Smasher: Hit your word target']
		],
		[
			'20 % beyond',
			{ target_words: 100, words_written: 120 },
			['Goal Smasher: Hit your word target', 'Overachiever: 20% beyond target']
		],
		['steady at 10', { pace_samples: windows(10, 10, 10, 10) }, []],
		[
			'steady at 10 and 12',
			{ pace_samples: windows(10, 12, 10, 12) },
			['Sustained: Remarkably steady pace']
		],
		[
			'strong finish',
			{ pace_samples: windows(5, 5, 5, 12, 12, 12) },
			['Strong Finish: Closed faster than you opened']
		],
		[
			'fast start',
			{ pace_samples: windows(12, 5, 5) },
			['Fast Starter: Out of the gate at full pace']
		],
		[
			'one burst',
			{ pace_samples: windows(1, 1, 1, 9) },
			['Burst: 1 window at 2× your average', 'Strong Finish: Closed faster than you opened']
		],
		['two samples', { pace_samples: windows(1, 9) }, []],
		[
			'two chapters',
			{
				chapter_breakdown:
					'[{"chapter_id":1,"chapter_title":"A","words":2},{"chapter_id":2,"chapter_title":"B","words":1}]'
			},
			['Cross-Chapter: Wrote across 2 chapters']
		],
		[
			'no breaks over a minute',
			{ paused_seconds: 0, actual_seconds: 61 },
			['No Breaks: Never paused once']
		],
		['no breaks, one minute', { paused_seconds: 0, actual_seconds: 60 }, []],
		['no breaks, cut short', { paused_seconds: 0, actual_seconds: 61, status: 'aborted' }, []],
		['1,000 words', { words_written: 1000 }, ['Wordsmith: 1,000 words in one sprint']],
		['499 words', { words_written: 499 }, []]
	])('highlights: %s', (_name, fields, expected) => {
		expect(labels(fields)).toEqual(expected);
	});
});
