import { describe, expect, it } from 'vitest';
import {
	afterReplace,
	afterSkip,
	currentMatch,
	remainingCount,
	replaceAll,
	startReview,
	type ReviewMatch,
	type ReviewState
} from './review';

const m = (chapter_id: number, char_position: number, matched_text = 'cat'): ReviewMatch => ({
	chapter_id,
	chapter_title: `Chapter ${chapter_id}`,
	matched_text,
	context: `a ${matched_text} here`,
	char_position
});

const where = (s: ReviewState) => s.matches.map((x) => `${x.chapter_id}@${x.char_position}`);
const counts = (s: ReviewState) => ({
	index: s.index,
	replaced: s.replaced,
	skipped: s.skippedCount,
	done: s.done
});

describe('a replacement', () => {
	it.each([
		// cat → tiger: two characters longer; later matches of that chapter move by two.
		['tiger', ['1@10', '1@22', '2@7']],
		['dog', ['1@10', '1@20', '2@7']],
		['', ['1@10', '1@17', '2@7']],
		// Counted in characters, not UTF-16 units: an emoji is one.
		['🐯🐯', ['1@10', '1@19', '2@7']]
	])('by %j moves the later matches of its chapter only', (replacement, expected) => {
		let s = startReview([m(1, 10), m(1, 15), m(1, 20), m(2, 7)]);
		s = afterSkip(s);
		expect(currentMatch(s)?.char_position).toBe(15);
		s = afterReplace(s, replacement);
		expect(where(s)).toEqual(expected);
		expect(counts(s)).toEqual({ index: 1, replaced: 1, skipped: 1, done: false });
		// The skipped keys of the chapter are forgotten, those of other chapters kept.
		expect(s.skipped.size).toBe(0);
	});

	it('ends the review after the last match', () => {
		let s = startReview([m(1, 0), m(1, 9)]);
		s = afterReplace(afterReplace(s, 'x'), 'x');
		expect(counts(s)).toEqual({ index: 0, replaced: 2, skipped: 0, done: true });
		expect(currentMatch(s)).toBeNull();
	});
});

describe('skipping', () => {
	it('moves on, and a skipped last match ends the review counted once', () => {
		let s = startReview([m(1, 0), m(2, 4)]);
		s = afterSkip(s);
		expect(counts(s)).toEqual({ index: 1, replaced: 0, skipped: 1, done: false });
		s = afterSkip(s);
		expect(counts(s)).toEqual({ index: 1, replaced: 0, skipped: 2, done: true });
		expect(currentMatch(s)).toBeNull();
		expect(afterSkip(s)).toBe(s);
	});

	it('after a replacement passes over matches skipped in other chapters', () => {
		let s = startReview([m(1, 0), m(2, 0), m(3, 0)]);
		s = afterSkip(s);
		s = afterReplace(s, 'dog');
		expect(where(s)).toEqual(['1@0', '3@0']);
		expect(counts(s)).toEqual({ index: 1, replaced: 1, skipped: 1, done: false });
		expect(remainingCount(s)).toBe(1);
	});
});

describe('replace all remaining', () => {
	it('replaces from the current match, skipping without counting what is not found', async () => {
		let s = startReview([m(1, 0), m(1, 10), m(1, 20), m(2, 5)]);
		s = afterSkip(s);
		const tried: string[] = [];
		const out = await replaceAll(
			s,
			async (x) => {
				tried.push(`${x.chapter_id}@${x.char_position}`);
				return x.chapter_id === 1;
			},
			'tiger'
		);
		// 1@20 had moved to 22 when 1@10 became "tiger".
		expect(tried).toEqual(['1@10', '1@22', '2@5']);
		expect(where(out.state)).toEqual(['1@0', '2@5']);
		expect(counts(out.state)).toEqual({ index: 2, replaced: 2, skipped: 1, done: true });
		expect(out.error).toBeUndefined();
		// The review it started from is the panel's until the answer comes: left as it was.
		expect(where(s)).toEqual(['1@0', '1@10', '1@20', '2@5']);
	});

	it('stops at its bound and stays on the next unskipped match', async () => {
		const list = Array.from({ length: 7 }, (_, i) => m(1, i * 10));
		const out = await replaceAll(startReview(list), async () => true, 'cat', 5);
		expect(counts(out.state)).toEqual({ index: 0, replaced: 5, skipped: 0, done: false });
		expect(currentMatch(out.state)?.char_position).toBe(50);
	});

	it('gives up after 5,000 steps by default', async () => {
		const list = Array.from({ length: 5002 }, (_, i) => m(1 + (i % 3), i));
		const out = await replaceAll(startReview(list), async () => true, 'cat');
		expect(counts(out.state)).toEqual({ index: 0, replaced: 5000, skipped: 0, done: false });
		expect(where(out.state)).toEqual(['3@5000', '1@5001']);
	});

	it('counts passing over a skipped match as a step of the bound', async () => {
		let s = startReview([m(1, 0), m(1, 10), m(1, 20)]);
		s = { ...s, skipped: new Set(['1:0:cat']) };
		const out = await replaceAll(s, async () => true, 'cat', 2);
		expect(where(out.state)).toEqual(['1@0', '1@20']);
		expect(counts(out.state)).toEqual({ index: 1, replaced: 1, skipped: 0, done: false });
	});

	it('ends where it stands when a replacement fails', async () => {
		const boom = new Error('editor gone');
		const out = await replaceAll(
			startReview([m(1, 0), m(1, 10), m(1, 20)]),
			async (x) => {
				if (x.char_position === 10) {
					throw boom;
				}
				return true;
			},
			'cat'
		);
		expect(out.error).toBe(boom);
		expect(counts(out.state)).toEqual({ index: 0, replaced: 1, skipped: 0, done: false });
		expect(currentMatch(out.state)?.char_position).toBe(10);
	});
});
