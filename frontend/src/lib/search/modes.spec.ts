import { describe, expect, it } from 'vitest';
import {
	byChapter,
	dialogueCountLine,
	firstResults,
	knownSearchTool,
	modeFlags,
	relationshipCountLine,
	SEARCH_MODES,
	textCountLine,
	thousands
} from './modes';

describe('search modes', () => {
	it.each([
		['Standard', 'normal', false, false, false, false],
		['Aa', 'case', true, false, false, false],
		['[w] Word', 'whole', false, true, false, false],
		['.* Regex', 'regex', false, false, true, false],
		['~ Fuzzy', 'fuzzy', false, false, false, true]
	] as const)(
		'%s (%s) sends its flags',
		(label, mode, caseSensitive, wholeWord, useRegex, fuzzy) => {
			expect(SEARCH_MODES.find((m) => m.mode === mode)?.label).toBe(label);
			expect(modeFlags(mode)).toEqual({ caseSensitive, wholeWord, useRegex, fuzzy });
		}
	);

	it.each([
		['dialogue', 'dialogue'],
		['replace', 'replace'],
		['', 'text'],
		[null, 'text'],
		['analysis', 'text']
	])('the stored tool %j opens %j', (stored, tool) => {
		expect(knownSearchTool(stored)).toBe(tool);
	});
});

describe('count lines', () => {
	it.each([
		[textCountLine(3, 2), '3 matches across 2 chapters'],
		[textCountLine(1, 1), '1 match across 1 chapter'],
		[dialogueCountLine(1), '1 match in dialogue'],
		[dialogueCountLine(12), '12 matches in dialogue'],
		[relationshipCountLine(1), '1 result'],
		[relationshipCountLine(0), '0 results'],
		[thousands(5000), '5,000'],
		[thousands(100), '100']
	])('%j', (line, expected) => {
		expect(line).toBe(expected);
	});
});

describe('chapter blocks', () => {
	const r = (chapter_id: number, n: number) => ({
		chapter_id,
		chapter_title: `Ch ${chapter_id}`,
		n
	});
	const results = [r(2, 0), r(2, 1), r(1, 2), r(2, 3), r(3, 4)];

	it('groups results by chapter in the order chapters first occur', () => {
		const blocks = byChapter(results);
		expect(blocks.map((b) => [b.title, b.items.map((i) => i.result.n)])).toEqual([
			['Ch 2', [0, 1, 3]],
			['Ch 1', [2]],
			['Ch 3', [4]]
		]);
		expect(blocks[0].items.map((i) => i.index)).toEqual([0, 1, 3]);
	});

	it.each([
		[0, []],
		[2, [['Ch 2', [0, 1]]]],
		[
			4,
			[
				['Ch 2', [0, 1, 3]],
				['Ch 1', [2]]
			]
		],
		[
			99,
			[
				['Ch 2', [0, 1, 3]],
				['Ch 1', [2]],
				['Ch 3', [4]]
			]
		]
	])('the first %i results keep their blocks', (limit, expected) => {
		const shown = firstResults(byChapter(results), limit);
		expect(shown.map((b) => [b.title, b.items.map((i) => i.result.n)])).toEqual(expected);
	});
});
