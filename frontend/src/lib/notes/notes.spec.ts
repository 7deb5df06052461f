import { describe, expect, it } from 'vitest';
import type { Comment } from '$lib/api';
import { noteListText, noteTime, placeComments, planningNoteText, relativeTime } from './notes';

const comment = (id: number, note_text = ''): Comment => ({
	id,
	chapter_id: 1,
	note_text,
	created_at: '2026-03-01 10:00:00',
	updated_at: '2026-03-01 10:00:00'
});

describe('placing comments', () => {
	it('orders comments by their first marker, markerless ones last in answer order', () => {
		// Answer order (oldest first): 1, 2, 3, 4, 5; 2 and 5 have no marker; 3 has two.
		const comments = [1, 2, 3, 4, 5].map((id) => comment(id));
		const markers = [
			{ commentId: 4, highlightLen: 2, pos: 3 },
			{ commentId: 3, highlightLen: 5, pos: 10 },
			{ commentId: 1, highlightLen: 0, pos: 20 },
			{ commentId: 3, highlightLen: 9, pos: 30 },
			{ commentId: 99, highlightLen: 1, pos: 40 }
		];
		const placed = placeComments(comments, markers);
		expect(placed.map((p) => [p.comment.id, p.pos, p.highlightLen])).toEqual([
			[4, 3, 2],
			[3, 10, 5],
			[1, 20, 0],
			[2, -1, 0],
			[5, -1, 0]
		]);
	});
});

describe('list texts', () => {
	const long = 'x'.repeat(81);
	it.each([
		['a short note', 'a short note'],
		['', 'Empty note'],
		['x'.repeat(80), 'x'.repeat(80)],
		[long, `${'x'.repeat(80)}...`],
		// Characters, not UTF-16 units: an emoji is not cut in half.
		['🐦'.repeat(81), `${'🐦'.repeat(80)}...`]
	])('a comment %#', (text, shown) => {
		expect(noteListText(text)).toBe(shown);
	});

	it.each([
		['Plan the storm', 'Plan the storm'],
		['First line\nsecond line', 'First line'],
		['', '(empty)'],
		[null, '(empty)'],
		['   \nlater', '(empty)'],
		[`${'a'.repeat(79)} tail of the line`, `${'a'.repeat(79)}...`]
	])('a planning note %#', (description, shown) => {
		expect(planningNoteText(description)).toBe(shown);
	});
});

describe('times', () => {
	const now = Date.parse('2026-03-31T12:00:00Z');
	it.each([
		['2026-03-31 11:59:40', 'just now'],
		['2026-03-31 11:55:00', '5 min ago'],
		['2026-03-31 10:00:00', '2 hr ago'],
		['2026-03-30 12:00:00', '1 day ago'],
		['2026-03-28 12:00:00', '3 days ago'],
		['2026-02-01 12:00:00', new Date(Date.UTC(2026, 1, 1, 12)).toLocaleDateString('en-GB')],
		['not a time', ''],
		['', ''],
		[null, '']
	])('%s is %s', (stamp, shown) => {
		expect(relativeTime(stamp, now, 'en-GB')).toBe(shown);
	});

	it('reads a stored creation time as UTC and keeps an unreadable one as it is', () => {
		const shown = noteTime('2026-03-01 23:30:00', 'en-GB');
		const expected = new Date(Date.UTC(2026, 2, 1, 23, 30)).toLocaleString('en-GB', {
			month: 'short',
			day: 'numeric',
			hour: '2-digit',
			minute: '2-digit'
		});
		expect(shown).toBe(expected);
		expect(noteTime('yesterday', 'en-GB')).toBe('yesterday');
	});
});
