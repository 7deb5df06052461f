import { describe, expect, it } from 'vitest';
import {
	comparisonWords,
	exclusionSet,
	fieldValue,
	contextSegments,
	quotedSentence,
	rankChange,
	rankedRows,
	shownWords,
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
		const cmp = comparisonWords(words('the and of'), 4, 1, '');
		expect(cmp).toEqual([]);
		expect(rankedRows(words('house water'), cmp, 'rank').map((r) => r.otherRank)).toEqual([
			null,
			null
		]);
		// An emptied field falls back to the command's defaults (4 and 2).
		expect(comparisonWords([{ word: 'house', total_count: 2 }], null, null, '')).toHaveLength(1);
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
