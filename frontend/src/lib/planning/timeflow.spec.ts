import { describe, expect, it } from 'vitest';
import type { TimeSectionOrder } from '$lib/api';
import {
	buildCards,
	orderCards,
	orderEntries,
	previewLine,
	type BookChapterSections,
	type BookSection
} from './timeflow';

const flow = (i: number, preview = '', words = 0): BookSection => ({
	is_flow: true,
	label: '',
	preview_text: preview,
	section_index: i,
	word_count: words
});
const brk = (i: number, label = '', preview = 'Later on.'): BookSection => ({
	is_flow: false,
	label,
	preview_text: preview,
	section_index: i,
	word_count: 2
});
const chapter = (id: number, sortOrder: number, sections: BookSection[]): BookChapterSections => ({
	chapter_id: id,
	chapter_title: `Ch ${id}`,
	sort_order: sortOrder,
	sections
});
const saved = (rows: [number, number, number][]): TimeSectionOrder[] =>
	rows.map(([chapter_id, section_index, story_order], i) => ({
		id: i + 1,
		chapter_id,
		section_index,
		label: '',
		story_order
	}));

describe('time flow cards', () => {
	it('labels flows and breaks', () => {
		const cards = buildCards([
			chapter(1, 0, [flow(0, 'Quiet.', 1)]),
			// A chapter that begins with a break: an empty "Flow (1)" comes first.
			chapter(2, 1, [flow(0), brk(1, 'Ten years later'), flow(2, 'After.', 1)]),
			chapter(3, 2, [flow(0, 'Before.', 1), brk(1)])
		]);
		expect(cards.map((c) => [c.id, c.label])).toEqual([
			['1-0', 'Flow'],
			['2-0', 'Flow (1)'],
			['2-1', 'Ten years later'],
			['2-2', 'Flow (3)'],
			['3-0', 'Flow (1)'],
			['3-1', 'Time break']
		]);
		expect(cards[1]).toMatchObject({ previewText: '', wordCount: 0, isFlow: true });
	});

	it.each([
		['short', 'A line.', 'A line.'],
		['exactly 120', 'x'.repeat(120), 'x'.repeat(120)],
		['121, cut and trimmed', `${'x'.repeat(119)} y`, `${'x'.repeat(119)}...`],
		// Counted in UTF-16 units: each emoji is two.
		['emoji', '🐦'.repeat(61), `${'🐦'.repeat(60)}...`]
	])('preview %s', (_, text, shown) => {
		expect(previewLine(text)).toBe(shown);
	});

	it('orders by chapter without a saved order', () => {
		const cards = buildCards([chapter(5, 2, [flow(0)]), chapter(4, 1, [flow(0), brk(1)])]);
		expect(orderCards(cards, []).map((c) => c.id)).toEqual(['4-0', '4-1', '5-0']);
	});

	it('places unsaved sections at their fallback among the saved positions', () => {
		const cards = buildCards([
			chapter(1, 0, [flow(0), brk(1), flow(2)]),
			chapter(2, 1, [flow(0)]),
			chapter(3, 2, [flow(0)])
		]);
		// Saved before 1-2 and chapter 3 existed: 2-0 first, then 1-1, 1-0.
		const order = orderCards(
			cards,
			saved([
				[2, 0, 0],
				[1, 1, 1],
				[1, 0, 2]
			])
		);
		// 1-2 falls in at 0 × 1000 + 2 = 2, after the saved 1-0 (stable); 3-0 at 2000, last.
		expect(order.map((c) => c.id)).toEqual(['2-0', '1-1', '1-0', '1-2', '3-0']);
	});

	it('saves every card at its position, an unlabelled break as ""', () => {
		const cards = buildCards([chapter(7, 0, [flow(0), brk(1), brk(2, 'Dawn')])]);
		const moved = [cards[2], cards[0], cards[1]];
		expect(orderEntries(moved)).toEqual([
			[7, 2, 'Dawn', 0],
			[7, 0, '', 1],
			[7, 1, '', 2]
		]);
	});
});
