import { describe, expect, it } from 'vitest';
import {
	ANALYSIS_STEPS,
	bookWordCount,
	comparativeBookId,
	failedStep,
	parseStoredAnalyses,
	storedAdverbs,
	storedAnalysesJson,
	storedChapters,
	storedFrequency,
	storedPacing,
	storedParagraphs,
	storedReadability,
	storedWeakWords,
	trimResult,
	type StepKey
} from './stored-analyses';

// Results as the commands answer them (keys in the commands' own order, texts included).
const chapterRow = {
	chapter_id: 1,
	chapter_title: 'One',
	total_words: 10,
	dialogue_words: 2,
	narrative_words: 8,
	sentence_count: 2,
	paragraph_count: 1,
	avg_sentence_length: 5,
	avg_paragraph_length: 10,
	longest_sentence: 6,
	shortest_sentence: 4,
	unique_words: 9,
	vocabulary_density: 0.9
};
const results: Record<StepKey, unknown> = {
	chapter: [chapterRow],
	pacing: [
		{
			chapter_id: 1,
			chapter_title: 'One',
			sentence_lengths: [6, 4],
			sentence_starts: [0, 30],
			sentence_texts: ['Secret text one.', 'Two.']
		}
	],
	readability: {
		manuscript_grade: 4.1,
		manuscript_words: 10,
		manuscript_sentences: 2,
		manuscript_syllables: 14,
		chapters: [
			{
				chapter_id: 1,
				chapter_title: 'One',
				grade_level: 4.1,
				total_words: 10,
				total_sentences: 2,
				total_syllables: 14,
				avg_words_per_sentence: 5,
				avg_syllables_per_word: 1.4,
				sentence_grades: [4, 4.2],
				sentence_starts: [0, 30],
				sentence_texts: ['Secret text one.', 'Two.']
			}
		]
	},
	paragraphs: {
		chapters: [
			{
				chapter_id: 1,
				chapter_title: 'One',
				paragraphs: [{ word_count: 10, char_start: 0, preview: 'Secret text', monotonous: false }],
				total_paragraphs: 1,
				avg_length: 10,
				std_dev: 0,
				variation_pct: 0
			}
		]
	},
	adverbs: {
		total_dialogue_spans: 3,
		attributions_with_adverbs: 1,
		total_instances: 1,
		redundant_count: 0,
		top_adverbs: [{ word: 'softly', count: 1 }],
		instances: [{ adverb: 'softly', dialogue_snippet: 'Secret', context: 'Secret text' }]
	},
	weakwords: {
		total_manuscript_words: 10,
		total_weak_matches: 1,
		results: [{ word: 'very', total_count: 1, matches: [{ word: 'very', context: 'Secret text' }] }]
	},
	frequency: [
		{
			word: 'the',
			total_count: 7,
			chapters: [{ chapter_id: 1, chapter_title: 'One', count: 7 }],
			clusters: []
		}
	]
};

describe('trimResult', () => {
	it.each<[StepKey, unknown]>([
		['chapter', [chapterRow]],
		['pacing', [{ chapter_id: 1, chapter_title: 'One', sentence_lengths: [6, 4] }]],
		[
			'readability',
			{
				manuscript_grade: 4.1,
				manuscript_words: 10,
				manuscript_sentences: 2,
				manuscript_syllables: 14,
				chapters: [
					{
						chapter_id: 1,
						chapter_title: 'One',
						grade_level: 4.1,
						total_words: 10,
						total_sentences: 2,
						total_syllables: 14,
						avg_words_per_sentence: 5
					}
				]
			}
		],
		[
			'paragraphs',
			{
				chapters: [
					{
						chapter_id: 1,
						chapter_title: 'One',
						total_paragraphs: 1,
						avg_length: 10,
						variation_pct: 0,
						paragraphs: [{ word_count: 10 }]
					}
				]
			}
		],
		[
			'adverbs',
			{
				total_dialogue_spans: 3,
				attributions_with_adverbs: 1,
				total_instances: 1,
				redundant_count: 0,
				top_adverbs: [{ word: 'softly', count: 1 }]
			}
		],
		[
			'weakwords',
			{
				total_manuscript_words: 10,
				total_weak_matches: 1,
				results: [{ word: 'very', total_count: 1 }]
			}
		],
		['frequency', [{ word: 'the', total_count: 7 }]]
	])('keeps the listed keys of %s in their order', (key, expected) => {
		const trimmed = trimResult(key, results[key]);
		// Compared as JSON text, so the key order counts too.
		expect(JSON.stringify(trimmed)).toBe(JSON.stringify(expected));
	});

	it('leaves no text of the manuscript but chapter titles and words', () => {
		const stored = storedAnalysesJson(
			Object.fromEntries(ANALYSIS_STEPS.map((s) => [s.key, trimResult(s.key, results[s.key])]))
		);
		expect(stored).not.toContain('Secret');
		expect(Object.keys(JSON.parse(stored))).toEqual([
			'chapter',
			'pacing',
			'readability',
			'paragraphs',
			'adverbs',
			'weakwords',
			'frequency'
		]);
	});

	it('leaves out a key the result lacks', () => {
		expect(trimResult('adverbs', { total_instances: 2, instances: [] })).toEqual({
			total_instances: 2
		});
		expect(trimResult('pacing', [{ chapter_id: 3 }])).toEqual([{ chapter_id: 3 }]);
	});

	it.each<[StepKey, unknown]>([
		['pacing', { chapters: [] }],
		['readability', { manuscript_grade: 1, sentence_texts: ['x'] }],
		['readability', [1, 2]],
		['paragraphs', { chapters: 'none' }],
		['paragraphs', { chapters: [{ chapter_id: 1, paragraphs: 5, std_dev: 1 }] }],
		['adverbs', 'text'],
		['weakwords', { total_weak_matches: 1, results: {} }],
		['frequency', { word: 'the' }],
		['frequency', null]
	])('keeps an unexpected %s result untrimmed: %j', (key, value) => {
		expect(trimResult(key, value)).toBe(value);
	});
});

describe('storedAnalysesJson', () => {
	it('writes compact JSON in step order, a failed step as its error', () => {
		const text = storedAnalysesJson({
			frequency: [],
			chapter: failedStep('Failed to decode chapter 2'),
			pacing: []
		});
		expect(text).toBe(
			'{"chapter":{"error":"Failed to decode chapter 2"},"pacing":[],"frequency":[]}'
		);
	});
});

describe('bookWordCount', () => {
	it.each([
		[
			[
				[1, 40000],
				[2, 39500]
			],
			[{ total_words: 80000 }],
			80000
		],
		[[[1, 80000]], [{ total_words: 40000 }, { total_words: 39500 }], 80000],
		[[[1, 10], [2], 'x'], { error: 'failed' }, 10],
		[null, [{ total_words: 7 }, {}], 7],
		[null, null, 0]
	])('counts %j against the chapters %j as %d', (counts, chapter, expected) => {
		expect(bookWordCount(counts, chapter)).toBe(expected);
	});
});

describe('readers', () => {
	it('take each key of the expected shape', () => {
		const stored = parseStoredAnalyses(
			storedAnalysesJson(
				Object.fromEntries(ANALYSIS_STEPS.map((s) => [s.key, trimResult(s.key, results[s.key])]))
			)
		);
		expect(storedChapters(stored)).toEqual([chapterRow]);
		expect(storedPacing(stored)?.[0].sentence_lengths).toEqual([6, 4]);
		expect(storedReadability(stored)?.manuscript_grade).toBe(4.1);
		expect(storedParagraphs(stored)?.chapters[0].paragraphs).toEqual([{ word_count: 10 }]);
		expect(storedFrequency(stored)).toEqual([{ word: 'the', total_count: 7 }]);
		expect(storedAdverbs(stored)).toMatchObject({ total_instances: 1 });
		expect(storedWeakWords(stored)).toMatchObject({ total_weak_matches: 1 });
	});

	it('ignore a key of the wrong shape', () => {
		const stored = parseStoredAnalyses(
			JSON.stringify({
				chapter: { error: 'x' },
				pacing: { chapters: [] },
				readability: [1],
				paragraphs: { chapters: {} },
				adverbs: null,
				frequency: 'many'
			})
		);
		expect(storedChapters(stored)).toBeNull();
		expect(storedPacing(stored)).toBeNull();
		expect(storedReadability(stored)).toBeNull();
		expect(storedParagraphs(stored)).toBeNull();
		expect(storedAdverbs(stored)).toBeNull();
		expect(storedWeakWords(stored)).toBeNull();
		expect(storedFrequency(stored)).toBeNull();
		// An error object is present and not null: the adverb and weak-word comparisons take it.
		expect(storedAdverbs(parseStoredAnalyses('{"adverbs":{"error":"x"}}'))).toEqual({ error: 'x' });
	});

	it.each([
		[undefined, {}],
		[null, {}],
		['', {}],
		['{"chapter":[]}', { chapter: [] }],
		['{not json', null],
		['[1]', null],
		['7', null]
	])('parse %j as %j', (text, expected) => {
		expect(parseStoredAnalyses(text)).toEqual(expected);
	});
});

describe('comparativeBookId', () => {
	it.each([
		['7', 'seed:7'],
		['007', 'seed:007'],
		['user:4', 'user:4'],
		['seed:12', 'seed:12'],
		[' 7', ' 7'],
		['-7', '-7'],
		['', null],
		[null, null],
		[undefined, null]
	])('reads %j as %j', (setting, expected) => {
		expect(comparativeBookId(setting)).toBe(expected);
	});
});
