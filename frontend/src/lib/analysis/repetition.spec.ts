import { describe, expect, it } from 'vitest';
import {
	comparisonWords,
	exclusionSet,
	fieldValue,
	contextSegments,
	quotedSentence,
	rankChange,
	rankedRows,
	scanLength,
	shownWords,
	storedRankChange,
	similarityColour,
	similarityText
} from './repetition';

const entities = [
	{ name: 'Tom Bell', entity_type: 'character', aliases: ['Old Tom'] },
	{ name: 'J Smith', entity_type: 'character', aliases: [] },
	{ name: 'Harrow Hall', entity_type: 'place', aliases: null }
];

describe('entity exclusion', () => {
	it('holds names, aliases and their parts of two or more characters', () => {
		const set = exclusionSet(entities, new Set(['character']));
		for (const word of ['old', 'tom', 'old tom', 'bell', 'smith', 'j smith']) {
			expect(set.has(word), word).toBe(true);
		}
		expect(set.has('j')).toBe(false);
		expect(set.has('harrow')).toBe(false);
	});

	it('brings character words back when "Characters" is unticked, without a new scan', () => {
		const scan = [
			{ word: 'tom', total_count: 9 },
			{ word: 'harrow', total_count: 5 },
			{ word: 'there', total_count: 4 }
		];
		const all = exclusionSet(entities, new Set(['character', 'place']));
		expect(shownWords(scan, all, '').map((w) => w.word)).toEqual(['there']);
		const places = exclusionSet(entities, new Set(['place']));
		expect(shownWords(scan, places, '').map((w) => w.word)).toEqual(['tom', 'there']);
		expect(shownWords(scan, places, ' TH ').map((w) => w.word)).toEqual(['there']);
	});
});

describe('ranks against a comparison work', () => {
	const words = (list: string) => list.split(' ').map((word) => ({ word, total_count: 1 }));

	it('sorts risers by the rank difference, words missing from the other list last', () => {
		// here: a=1 b=2 c=3 new=4 ; there: a=2 ... c=10
		const mine = words('a b c fresh');
		const theirs = words('x a y z w v u t s c');
		const order = (mode: 'rank' | 'risers' | 'fallers') =>
			rankedRows(mine, theirs, mode).map((r) => r.item.word);
		expect(order('rank')).toEqual(['a', 'b', 'c', 'fresh']);
		expect(order('risers')).toEqual(['c', 'a', 'b', 'fresh']);
		expect(order('fallers')).toEqual(['a', 'c', 'b', 'fresh']);
	});

	it.each([
		[3, 10, 'up', '▲7'],
		[2, 1, 'down', '▼1'],
		[4, 4, 'same', '—'],
		[1, null, 'new', 'NEW']
	])('rank %s against %s is %s %s', (rank, other, kind, text) => {
		expect(rankChange(rank, other)).toEqual({ kind, text });
	});

	it('gives an empty comparison list when every word is shorter than the minimum, so every row is NEW', () => {
		const none = new Set<string>();
		const cmp = comparisonWords(words('the and of'), none, {
			minLength: 4,
			minCount: 1,
			filter: ''
		});
		expect(cmp).toEqual([]);
		expect(rankedRows(words('house water'), cmp, 'rank').map((r) => r.otherRank)).toEqual([
			null,
			null
		]);
		// An emptied field falls back to the command's defaults (4 and 2).
		const house = [{ word: 'house', total_count: 2 }];
		const blank = { minLength: null, minCount: null, filter: '' };
		expect(comparisonWords(house, none, blank)).toHaveLength(1);
	});

	it.each([
		[{ rank: 3, otherRank: null, item: { word: 'quay', total_count: 4 } }, 'below', '<5'],
		[{ rank: 3, otherRank: null, item: { word: 'quay', total_count: 5 } }, 'new', 'NEW'],
		[{ rank: 3, otherRank: 1, item: { word: 'quay', total_count: 4 } }, 'down', '▼2']
	])('marks %j against a list kept from 5 as %s %s', (row, kind, text) => {
		expect(storedRankChange(row, 5)).toEqual({ kind, text });
	});
});

// The back end's word count, as far as these tests need it: lower-cased runs of letters and
// apostrophes whose UTF-8 length is at least `minLength`, seen at least `minCount` times, most seen
// first and equal counts in the order first met.
function scan(text: string, minLength: number, minCount: number) {
	const counts = new Map<string, number>();
	for (const word of text.toLowerCase().match(/[\p{L}']+/gu) ?? []) {
		if (scanLength(word) >= minLength) {
			counts.set(word, (counts.get(word) ?? 0) + 1);
		}
	}
	return [...counts]
		.filter(([, n]) => n >= minCount)
		.map(([word, total_count]) => ({ word, total_count }))
		.sort((a, b) => b.total_count - a.total_count);
}

describe('a manuscript compared with its own saved analysis', () => {
	// Words seen 2 to 11 times, among them a character's names (Anne 6, Louisa 5, Elliot 2) and
	// words of fewer letters than bytes (née and été, 5 each: 3 letters, 4 and 5 bytes).
	const text = [
		'Anne walked to the Cobb with Louisa; Anne said the wind was high.',
		'The wind, the wind! Anne knew the Cobb, and Anne knew the wind.',
		'Louisa fell; Anne ran; Louisa was still. The Cobb was wet, née Elliot, été gone.',
		'Anne, née Elliot, remembered the Cobb, the Cobb, the été, the été, née née wind.',
		'Walked and walked, knew and knew, still and still, high and high.',
		'Louisa, Louisa: née, été, été.'
	].join('\n');
	// The analyse window stores every word seen at least 5 times, of any length.
	const stored = scan(text, 1, 5);
	const people = [{ name: 'Anne Elliot', entity_type: 'character', aliases: ['Louisa'] }];

	it.each([
		['exclusion on', ['character'], 3],
		['exclusion off', [], 3],
		['exclusion on, minimum 2', ['character'], 2],
		['exclusion off, minimum 5', [], 5]
	])('shows no difference with %s', (_, ticked, minCount) => {
		const excluded = exclusionSet(people, new Set(ticked));
		const fields = { minLength: 4, minCount, filter: '' };
		const mine = shownWords(scan(text, 4, minCount), excluded, '');
		const theirs = comparisonWords(stored, excluded, fields);
		expect(mine.some((w) => w.word === 'louisa')).toBe(ticked.length === 0);
		for (const mode of ['rank', 'risers', 'fallers'] as const) {
			const mineMarks = rankedRows(mine, theirs, mode).map((r) => storedRankChange(r, 5).text);
			const theirMarks = rankedRows(theirs, mine, mode).map(
				(r) => rankChange(r.rank, r.otherRank).text
			);
			// Words seen 5 times or more hold the same rank in both columns; rarer ones are marked
			// as below what the stored list keeps.
			expect(mineMarks).toEqual(mine.map((w) => (w.total_count >= 5 ? '—' : '<5')));
			expect(theirMarks).toEqual(theirs.map(() => '—'));
		}
		expect(theirs).toEqual(mine.filter((w) => w.total_count >= 5));
		expect(theirs.map((w) => w.word)).toContain('née');
	});

	it.each([
		['the', 3],
		['née', 4],
		['été', 5],
		['𝒜', 4]
	])('measures %j as the scan does, %i bytes', (word, bytes) => {
		expect(scanLength(word)).toBe(bytes);
	});
});

describe('number fields', () => {
	it.each([
		[3, 3],
		['', null],
		[null, null],
		[Number.NaN, null]
	])('%j is sent as %j', (value, sent) => {
		expect(fieldValue(value as number | null)).toBe(sent);
	});
});

describe('context highlighting', () => {
	it.each([
		['Tom & <b>Tommy</b> met tom', ['tom'], '[Tom] & <b>Tommy</b> met [tom]'],
		['an old\n  tom cat, Old Tom!', ['old tom'], 'an [old\n  tom] cat, [Old Tom]!'],
		['really, REALLY unreal', ['really'], '[really], [REALLY] unreal'],
		['sub_word word2 word', ['word'], 'sub_word word2 [word]'],
		['a.b a b', ['a.b'], '[a.b] a b']
	])('%j marks %j', (context, words, expected) => {
		const parts = contextSegments(context, words);
		expect(parts.map((p) => (p.hit ? `[${p.text}]` : p.text)).join('')).toBe(expected);
	});
});

describe('similar phrasing', () => {
	it.each([
		[0.95, '#dc2626'],
		[0.9, '#dc2626'],
		[0.85, '#ea580c'],
		[0.7, '#d97706'],
		[0.6, '#ca8a04']
	])('an average of %s is %s', (avg, colour) => {
		expect(similarityColour(avg)).toBe(colour);
	});

	it.each([
		['I think she would like him.', '“I think she would like him.”'],
		['‘It’s late,’ he said.', '“‘It’s late,’ he said.”'],
		['“I think Lady Russell would like him.', '“I think Lady Russell would like him.'],
		['“I think Lady Russell would like him.”', '“I think Lady Russell would like him.”'],
		['“Yes,” said Anne.', '“Yes,” said Anne.'],
		['He said, “Go.”', 'He said, “Go.”'],
		['"Go," he said.', '"Go," he said.'],
		['He said, "Go."', 'He said, "Go."']
	])('shows %j as %j, each quotation mark once', (sentence, shown) => {
		expect(quotedSentence(sentence)).toBe(shown);
	});

	it('shows no percentage at a similarity of exactly 1', () => {
		expect([similarityText(1), similarityText(0.876)]).toEqual([null, '88%']);
	});
});
