import { describe, expect, it, vi } from 'vitest';
import type { EntityNote } from '$lib/api';
import { groupExcerpts, shownExcerpt, storedExcerptTexts } from './excerpts';

const note = (id: number, chapter_id: number | null): EntityNote => ({
	id,
	entity_id: 1,
	chapter_id,
	y_start: [id],
	y_end: [id, 1],
	sort_order: 0,
	created_at: '2026-01-01 10:00:00'
});
const chapters = [
	{ id: 10, title: 'Arrival' },
	{ id: 20, title: 'Storm' }
];

describe('groupExcerpts', () => {
	it('orders groups by the chapter list, unknown chapters and no chapter last, notes as received', () => {
		const notes = [note(1, 99), note(2, 20), note(3, null), note(4, 10), note(5, 20), note(6, 99)];
		expect(
			groupExcerpts(notes, chapters).map((g) => [g.title, g.chapterId, g.notes.map((n) => n.id)])
		).toEqual([
			['Arrival', 10, [4]],
			['Storm', 20, [2, 5]],
			['Unknown chapter', 99, [1, 6]],
			['Unknown chapter', null, [3]]
		]);
	});
});

describe('storedExcerptTexts', () => {
	it('fetches each chapter once; no chapter, a failed fetch or empty content give null', async () => {
		const getChapter = vi.fn(async (id: number) => {
			if (id === 30) {
				throw new Error('gone');
			}
			return { content: id === 40 ? [] : [id] };
		});
		const extract = vi.fn((content, start) => `text ${content[0]}/${start[0]}`);
		const notes = [note(1, 10), note(2, 10), note(3, null), note(4, 30), note(5, 40), note(6, 20)];
		const texts = await storedExcerptTexts(notes, getChapter, extract);
		expect(getChapter.mock.calls.map((c) => c[0]).sort()).toEqual([10, 20, 30, 40]);
		expect(texts).toEqual({
			1: 'text 10/1',
			2: 'text 10/2',
			3: null,
			4: null,
			5: null,
			6: 'text 20/6'
		});
	});
});

describe('shownExcerpt', () => {
	const stored = { 1: 'stored one', 2: null };
	const resolve = (start: ArrayLike<number>) => (start[0] === 1 ? { from: 3, to: 9 } : null);
	const between = (from: number, to: number) => `live ${from}-${to}`;

	it.each([
		[
			'live text for the open chapter',
			note(1, 10),
			10,
			{ text: 'live 3-9', range: { from: 3, to: 9 } }
		],
		['stored text for another chapter', note(1, 10), 20, { text: 'stored one', range: null }],
		[
			'stored text when the anchors no longer resolve',
			{ ...note(1, 10), y_start: [7] },
			10,
			{ text: 'stored one', range: null }
		],
		['unavailable without either', note(2, 10), 10, { text: null, range: null }]
	])('%s', (_, n, active, shown) => {
		expect(shownExcerpt(n, active, stored, resolve, between)).toEqual(shown);
	});
});
