import { describe, expect, it } from 'vitest';
import { findNearestMatch } from './navigation';

describe('the navigation matcher', () => {
	const text = 'Anna saw anna. ANNA waved at Annabel and anna.';
	it.each([
		// needle, hint, options, expected start
		['anna', 0, {}, 9], // exact matches come before case-blind ones
		['anna', 40, {}, 41], // nearest exact match to the hint
		['Anna', 25, {}, 29], // "Anna" in "Annabel"
		['Anna', 25, { wholeWord: true }, 0], // Annabel is not a whole word
		['anna', 17, { caseSensitive: false }, 15], // case-blind: nearest of all four
		['ANNA', 0, { caseSensitive: true }, 15],
		['anna', 30, { caseSensitive: false, wholeWord: true }, 41] // Annabel skipped: 41 is nearer than 15
	])('%j near %i with %j starts at %i', (needle, hint, options, start) => {
		expect(findNearestMatch(text, needle, hint, options)?.start).toBe(start);
	});

	it('takes the earliest match on a tie', () => {
		expect(findNearestMatch('ab xx ab', 'ab', 3)).toEqual({ start: 0, end: 2 });
	});

	it('answers null when nothing matches in the allowed passes', () => {
		expect(findNearestMatch(text, 'bob', 0)).toBeNull();
		expect(findNearestMatch(text, 'aNNa', 0, { caseSensitive: true })).toBeNull();
		expect(findNearestMatch(text, '', 0)).toBeNull();
	});

	it('counts in characters, not UTF-16 units', () => {
		expect(findNearestMatch('🐦 bird 🐦 bird', 'bird', 9)).toEqual({ start: 9, end: 13 });
	});
});
