import { describe, expect, it } from 'vitest';
import { chapterKanbanLabel, menuItems, placeMenu, wordAt } from './context-menu';

describe('the word under the pointer', () => {
	it.each([
		['Hello world', 2, 'Hello', 0],
		['Hello world', 5, 'Hello', 0],
		['Hello world', 6, 'world', 6],
		["'tis Anna's", 1, 'tis', 1],
		["say 'Zoë'", 6, 'Zoë', 5],
		['a b', 0, null, 0],
		['  ', 1, null, 0],
		['x 42 y', 3, null, 0]
	])('%j at %i is %j', (text, at, word, start) => {
		const w = wordAt(text, at);
		expect(w?.word ?? null).toBe(word);
		if (w) {
			expect(w.start).toBe(start);
			expect(text.slice(w.start, w.end)).toBe(word);
		}
	});
});

describe('the menu placement', () => {
	it.each([
		// pointer, expected: inside the window as it is
		[100, 100, 100, 100],
		// near the right edge: flipped to the left of the pointer
		[950, 100, 750, 100],
		// near the bottom: flipped above
		[100, 750, 100, 450],
		// in the corner: kept 8 px inside
		[5, 5, 8, 8],
		// in the bottom right corner: above and to the left of the pointer
		[990, 790, 790, 490],
		// right at the right edge: 8 px inside, not under the pointer's edge
		[998, 100, 792, 100]
	])('a pointer at %i,%i opens at %i,%i', (x, y, left, top) => {
		expect(placeMenu(x, y, 200, 300, 1000, 800)).toEqual({ left, top });
	});
});

describe('the menu items', () => {
	it('lists the providers in order', () => {
		const ctx = { word: 'w', from: 1, to: 2, inSelection: false, chapterTitle: 'Storm' };
		const items = menuItems(ctx, [
			() => [{ label: 'A', run: () => {} }],
			() => [],
			(c) => [{ label: chapterKanbanLabel(c.chapterTitle), run: () => {} }]
		]);
		expect(items.map((i) => i.label)).toEqual(['A', 'Add to \u201cStorm\u201d Kanban']);
		expect(chapterKanbanLabel('')).toBe('Add to \u201cchapter\u201d Kanban');
	});
});

describe('a menu too tall for either side of the pointer', () => {
	it.each([
		// pointer, menu height, window height, expected top: on the bottom margin, or at 8 when
		// even the window is too short
		[400, 500, 800, 292],
		[100, 700, 800, 92],
		[300, 900, 800, 8]
	])('pointer at y %i, %i px high, window %i: top %i', (y, height, windowHeight, top) => {
		expect(placeMenu(100, y, 200, height, 1000, windowHeight).top).toBe(top);
	});
});
