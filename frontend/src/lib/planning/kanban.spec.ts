import { describe, expect, it } from 'vitest';
import {
	cardDisplayText,
	centredOffset,
	columnDeleteQuestion,
	clampOffset,
	focusEntityFrom,
	readViewState,
	writeViewState
} from './kanban';

const zero = { chapters: 0, entities: 0, freeform: 0 };

describe('the stored view state', () => {
	it.each([
		['absent, no older setting', null, null, { board: 'chapters', scroll: zero }],
		['absent, older setting', null, 'freeform', { board: 'freeform', scroll: zero }],
		['empty, older setting of no board', '', 'kanban', { board: 'chapters', scroll: zero }],
		// Present but not JSON: the older setting is not read.
		['not JSON', '{board', 'freeform', { board: 'chapters', scroll: zero }],
		['JSON but not an object', '12', 'freeform', { board: 'chapters', scroll: zero }],
		[
			'whole',
			'{"board":"entities","scroll":{"chapters":10,"entities":250.5,"freeform":3}}',
			null,
			{ board: 'entities', scroll: { chapters: 10, entities: 250.5, freeform: 3 } }
		],
		[
			'field by field',
			'{"board":"timeline","scroll":{"chapters":"40","entities":null,"freeform":7}}',
			null,
			{ board: 'chapters', scroll: { chapters: 0, entities: 0, freeform: 7 } }
		],
		[
			'scroll not an object',
			'{"board":"freeform","scroll":[5]}',
			null,
			{ board: 'freeform', scroll: zero }
		]
	])('%s', (_, stored, legacy, expected) => {
		expect(readViewState(stored, legacy)).toEqual(expected);
	});

	it('writes what it reads', () => {
		const state = { board: 'freeform' as const, scroll: { chapters: 1, entities: 2, freeform: 3 } };
		expect(readViewState(writeViewState(state))).toEqual(state);
	});
});

it.each([
	['12', 12],
	['0', null],
	['-3', null],
	['abc', null],
	['', null],
	[null, null],
	['Infinity', null]
])('focusEntity %j gives %j', (param, expected) => {
	expect(focusEntityFrom(param)).toBe(expected);
});

describe('board scrolling', () => {
	it('limits offsets to the scrollable range', () => {
		expect(clampOffset(-5, 2000, 800)).toBe(0);
		expect(clampOffset(5000, 2000, 800)).toBe(1200);
		expect(clampOffset(300, 600, 800)).toBe(0);
	});

	it('centres a column, limited to the range', () => {
		// Column 380 wide at 1000 px into the content (board scrolled 200, its left edge at 50).
		const g = {
			columnLeft: 850,
			columnWidth: 380,
			boardLeft: 50,
			boardOffset: 200,
			boardVisibleWidth: 1000,
			boardContentWidth: 4000
		};
		expect(centredOffset(g)).toBe(1000 - 310);
		expect(centredOffset({ ...g, columnLeft: 60, boardOffset: 0 })).toBe(0);
	});
});

describe('card text', () => {
	const long = 'a'.repeat(81);
	it.each([
		['', false, '(empty)'],
		['one\ntwo', false, 'one\ntwo'],
		['one\ntwo', true, 'one'],
		['b'.repeat(80), true, 'b'.repeat(80)],
		[long, true, `${'a'.repeat(80)}...`],
		[`${'c'.repeat(79)} d`, true, `${'c'.repeat(79)}...`],
		[long, false, long]
	])('%j (truncate %s)', (text, truncate, shown) => {
		expect(cardDisplayText(text, truncate)).toBe(shown);
	});
});

describe('the question before a column is deleted', () => {
	it.each([
		{
			board: 'chapters',
			type: '',
			want: 'Delete the chapter \u201cThe Ford\u201d (moves to the bin)'
		},
		{
			board: 'entities',
			type: 'character',
			want: 'Delete the character \u201cThe Ford\u201d from the story bible'
		},
		{
			board: 'entities',
			type: 'place',
			want: 'Delete the place \u201cThe Ford\u201d from the story bible'
		},
		{
			board: 'entities',
			type: '',
			want: 'Delete the entity \u201cThe Ford\u201d from the story bible'
		},
		{ board: 'freeform', type: '', want: 'Delete the column \u201cThe Ford\u201d and its cards' }
	] as const)('$board $type', ({ board, type, want }) => {
		expect(columnDeleteQuestion(board, { title: 'The Ford', entityType: type })).toBe(want);
	});
});
