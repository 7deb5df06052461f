import { describe, expect, it } from 'vitest';
import {
	buildMentions,
	mentionTitle,
	moved,
	outlineTotals,
	parseTarget,
	percentOf,
	progressColour,
	statusLook
} from './outline';

describe('outline totals and progress', () => {
	it.each([
		// targets, words, expected totals
		{ targets: [1000, 0], words: [1500, 300], total: { words: 1800, target: 1000, progress: 100 } },
		{ targets: [null, null], words: [10, 20], total: { words: 30, target: 0, progress: null } },
		{ targets: [200, 200], words: [1, undefined], total: { words: 1, target: 400, progress: 0 } },
		{ targets: [200, null], words: [1, 0], total: { words: 1, target: 200, progress: 1 } }
	])('targets $targets with words $words', ({ targets, words, total }) => {
		const chapters = targets.map((t, i) => ({ id: i + 1, word_count_target: t }));
		const counts: Record<number, number> = {};
		words.forEach((w, i) => w !== undefined && (counts[i + 1] = w));
		expect(outlineTotals(chapters, counts)).toEqual(total);
	});

	it.each([
		[1, 200, 1], // 0.5 % rounds upward
		[3, 200, 2], // 1.5 % rounds upward
		[0, 1000, 0],
		[1500, 1000, 100], // capped
		[10, 0, null],
		[10, null, null]
	])('%d of %s is %s %%', (part, whole, expected) => {
		expect(percentOf(part, whole)).toBe(expected);
	});

	it.each([
		[0, 'hsl(2, 40%, 52%)'],
		[50, 'hsl(86, 40%, 41%)'],
		[100, 'hsl(170, 40%, 30%)'],
		[-5, 'hsl(2, 40%, 52%)'],
		[140, 'hsl(170, 40%, 30%)']
	])('progress %d is painted %s', (p, colour) => {
		expect(progressColour(p)).toBe(colour);
	});
});

describe('target text', () => {
	it.each([
		['', null],
		['   ', null],
		['-5', 0],
		['12.7', 12],
		['0', 0],
		['1500', 1500],
		['abc', 0],
		['3e2', 3]
	])('%j gives %s', (text, target) => {
		expect(parseTarget(text)).toBe(target);
	});
});

describe('chapter statuses', () => {
	const custom = [{ name: 'Needs work', color: '#aabbcc' }];
	it.each([
		['', 'builtin', '#9c9690'],
		['Draft', 'builtin', '#d97706'],
		['Needs work', 'custom', '#aabbcc'],
		['needs work', 'orphan', null],
		['Gone', 'orphan', null]
	])('%j is %s', (status, kind, colour) => {
		expect(statusLook(status, custom)).toMatchObject({ kind, colour });
	});
});

describe('mention lists', () => {
	const entities = [
		{ id: 1, entity_type: 'character' },
		{ id: 2, entity_type: 'character' },
		{ id: 3, entity_type: 'place' },
		{ id: 4, entity_type: 'other' },
		{ id: 5, entity_type: 'character' }
	];
	const count = (id: number, name: string, n: number) => ({
		entity_id: id,
		entity_name: name,
		color: '',
		count: n
	});

	it('groups by type, most mentioned first then by name, and skips unknown entities', () => {
		const scan = [
			{
				chapter_id: 7,
				total: 0,
				entity_counts: [
					count(1, 'Zed', 2),
					count(2, 'amy', 2),
					count(5, 'Bob', 9),
					count(3, 'Harbour', 1),
					count(4, 'Fog', 3),
					count(99, 'Deleted', 5)
				]
			},
			{ chapter_id: 8, total: 0, entity_counts: [] }
		];
		const lists = buildMentions(scan, entities, (a, b) => a.localeCompare(b, 'en'));
		expect(lists[7].character.map((m) => m.name)).toEqual(['Bob', 'amy', 'Zed']);
		expect(lists[7].place.map((m) => m.name)).toEqual(['Harbour']);
		expect(lists[7].thing).toEqual([]);
		expect(lists[7].other.map((m) => m.id)).toEqual([4]);
		expect(lists[8]).toEqual({ character: [], place: [], thing: [], other: [] });
	});

	it.each([
		[1, '1 mention — click to focus'],
		[2, '2 mentions — click to focus']
	])('hover text for %d', (n, text) => {
		expect(mentionTitle(n)).toBe(text);
	});
});

describe('moving a chapter', () => {
	it.each([
		[0, -1, null],
		[2, 1, null],
		[0, 1, ['b', 'a', 'c']],
		[2, -1, ['a', 'c', 'b']]
	] as const)('index %d by %d', (index, step, expected) => {
		expect(moved(['a', 'b', 'c'], index, step)).toEqual(expected);
	});
});
