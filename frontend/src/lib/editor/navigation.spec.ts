import { describe, expect, it } from 'vitest';
import { findNearestByCharacter, findNearestMatch } from './navigation';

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

	it.each([
		['Anna saw anna. ANNA waved at Annabel and anna.', 'anna'],
		['🐦 bird 🐦 Bird 🐦bird', 'bird'],
		['😀😀 café CAFÉ cafés', 'café'],
		['aaaa', 'aa'],
		['ΟΔΟΣ οδοσ ΟΔΟΣ', 'οδοσ'],
		['İstanbul istanbul', 'istanbul'],
		['x_cat cat_ cat', 'cat']
	])('finds in %j what a search character by character finds', (hay, needle) => {
		const hints = [0, 5, 9, 14, 40];
		const optionSets = [
			{},
			{ caseSensitive: true },
			{ caseSensitive: false },
			{ wholeWord: true },
			{ caseSensitive: false, wholeWord: true }
		];
		for (const hint of hints) {
			for (const options of optionSets) {
				expect(
					findNearestMatch(hay, needle, hint, options),
					JSON.stringify([hint, options])
				).toEqual(findNearestByCharacter(hay, needle, hint, options));
			}
		}
	});
});
