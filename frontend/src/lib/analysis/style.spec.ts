import { describe, expect, it } from 'vitest';
import {
	adverbContext,
	adverbFigures,
	adverbPills,
	countLine,
	entryContext,
	groupByChapter,
	weakFigures,
	weakMatches
} from './style';

const at = (chapter_id: number, n = 0) => ({ chapter_id, chapter_title: `Ch ${chapter_id}`, n });

describe('chapter groups', () => {
	it('follow the first occurrence of each chapter and keep list order', () => {
		const groups = groupByChapter([at(3, 1), at(1, 2), at(3, 3), at(2, 4), at(1, 5)]);
		expect(groups.map((g) => [g.chapter_id, g.items.map((i) => i.n)])).toEqual([
			[3, [1, 3]],
			[1, [2, 5]],
			[2, [4]]
		]);
	});

	it.each([
		[12, 3, '12 instances across 3 chapters'],
		[1, 1, '1 instance across 1 chapter']
	])('%s in %s reads %j', (n, c, text) => {
		expect(countLine(n, c)).toBe(text);
	});
});

describe('figures', () => {
	it('give 0.0% without dialogue and 0.00% without weak words', () => {
		expect(adverbFigures({ total_dialogue_spans: 0, attributions_with_adverbs: 0 })[0].value).toBe(
			'0.0%'
		);
		expect(adverbFigures({ total_dialogue_spans: 8, attributions_with_adverbs: 3 })[0].value).toBe(
			'37.5%'
		);
		const weak = weakFigures({ total_manuscript_words: 0, total_weak_matches: 0, results: [] });
		expect(weak.map((f) => f.value)).toEqual(['0.00%', '0', '0', '0']);
		// A comparison missing its totals and list counts them as 0 and empty.
		expect(weakFigures({}).map((f) => f.value)).toEqual(['0.00%', '0', '0', '0']);
	});

	it('stop the comparison pills at the manuscript’s count', () => {
		const words = (n: number) =>
			Array.from({ length: n }, (_, i) => ({ word: `w${i}`, count: n - i }));
		const pills = adverbPills(words(4), words(20));
		expect([pills.own.length, pills.theirs.length]).toEqual([4, 4]);
		expect(adverbPills(words(30), words(20)).theirs).toHaveLength(15);
	});
});

describe('marked contexts', () => {
	const mark = (pieces: { text: string; className: string | null }[]) =>
		pieces.map((p) => (p.className ? `[${p.className}:${p.text}]` : p.text)).join('');

	it('marks every whole-word occurrence of a redundant verb, and the adverb', () => {
		const instance = {
			adverb: 'quietly',
			speech_verb: 'whispered',
			context: 'She whispered quietly, and whispered again <unwhispered> & Whispered.',
			chapter_id: 1,
			chapter_title: 'One',
			char_position: 0,
			redundant: true
		};
		expect(mark(adverbContext(instance))).toBe(
			'She [adv-highlight-verb:whispered] [adv-highlight:quietly], and [adv-highlight-verb:whispered] again <unwhispered> & [adv-highlight-verb:Whispered].'
		);
		expect(mark(adverbContext({ ...instance, redundant: false }))).toBe(
			'She whispered [adv-highlight:quietly], and whispered again <unwhispered> & Whispered.'
		);
	});

	it('marks a multi-word entry across a run of white space', () => {
		expect(mark(entryContext('it was Sort  of\nblue, sort ofa', 'sort of'))).toBe(
			'it was [adv-highlight:Sort  of]\nblue, sort ofa'
		);
	});
});

describe('weak-word occurrences', () => {
	const match = (word: string, chapter_id: number) => ({
		word,
		matched_text: word,
		context: word,
		chapter_id,
		chapter_title: `Ch ${chapter_id}`,
		char_position: 0
	});
	const results = [
		{ word: 'just', total_count: 2, matches: [match('just', 2), match('just', 2)] },
		{ word: 'very', total_count: 1, matches: [match('very', 1)] }
	];

	it('show all entries in result order, or the filtered entry only', () => {
		expect(groupByChapter(weakMatches(results, null)).map((g) => g.chapter_id)).toEqual([2, 1]);
		expect(weakMatches(results, 'just')).toHaveLength(2);
	});
});
