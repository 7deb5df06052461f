import { describe, expect, it } from 'vitest';
import {
	chooseChapter,
	clampLeftWidth,
	clampRightWidth,
	DEFAULT_PANEL_STATE,
	panelScale,
	parsePanelState,
	parseViewState,
	serializePanelState,
	serializeViewState,
	viewStateKey
} from './view-state';

describe('the view state', () => {
	it.each([
		[null, { chapterId: null, scrolls: {} }],
		['not json', { chapterId: null, scrolls: {} }],
		['[1, 2]', { chapterId: null, scrolls: {} }],
		['{"chapterId": "4", "scrolls": [1]}', { chapterId: null, scrolls: {} }],
		[
			'{"chapterId": 4, "scrolls": {"4": 120, "5": "x", "6": -3, "a": 1}}',
			{ chapterId: 4, scrolls: { 4: 120 } }
		],
		// The older form: one chapter and its offset.
		['{"chapterId": 4, "scrollTop": 300}', { chapterId: 4, scrolls: { 4: 300 } }]
	])('reads %j', (text, expected) => {
		expect(parseViewState(text)).toEqual(expected);
	});

	it('writes what it reads, under a key per book', () => {
		const state = { chapterId: 9, scrolls: { 9: 40, 2: 0 } };
		expect(parseViewState(serializeViewState(state))).toEqual(state);
		expect(viewStateKey(3)).toBe('editor_view_state:3');
		expect(viewStateKey(null)).toBe('editor_view_state');
	});

	it('opens the saved chapter while it is listed, else the first, else none', () => {
		const listed = [{ id: 5 }, { id: 2 }];
		expect(chooseChapter(2, listed)).toBe(2);
		expect(chooseChapter(99, listed)).toBe(5);
		expect(chooseChapter(null, listed)).toBe(5);
		expect(chooseChapter(2, [])).toBeNull();
	});
});

describe('the panel state', () => {
	it.each([
		['{oops', DEFAULT_PANEL_STATE],
		[
			'{"tab": "branch", "notesMode": "all", "jotScroll": "10", "searchTab": ""}',
			DEFAULT_PANEL_STATE
		],
		[
			'{"tab": "notes", "notesMode": "jot", "jotScroll": 25, "searchTab": "text", "analysisTab": "pacing"}',
			{ tab: 'notes', notesMode: 'jot', jotScroll: 25, searchTab: 'text', analysisTab: 'pacing' }
		]
	])('reads %j taking each field only when valid', (text, expected) => {
		expect(parsePanelState(text)).toEqual(expected);
	});

	it('writes what it reads', () => {
		const state = { ...DEFAULT_PANEL_STATE, tab: 'search' as const, searchTab: 'dialogue' };
		expect(parsePanelState(serializePanelState(state))).toEqual(state);
	});
});

describe('the panel widths', () => {
	it.each([
		[100, 140],
		[140, 140],
		[300.4, 300],
		[451, 450]
	])('left %d becomes %d', (x, w) => expect(clampLeftWidth(x)).toBe(w));

	it.each([
		[159, 160],
		[500, 500],
		[2400, 1000]
	])('right %d becomes %d', (x, w) => expect(clampRightWidth(x)).toBe(w));

	// Widths are stored for Normal text and drawn wider with larger text.
	it.each([
		['14px', 1],
		['19.6px', 1.4],
		['11.9px', 0.85],
		['', 1],
		['auto', 1]
	])('a root font of %j draws them %d times as wide', (size, scale) =>
		expect(panelScale(size)).toBeCloseTo(scale, 6)
	);
});
