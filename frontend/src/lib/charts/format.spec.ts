import { describe, expect, it } from 'vitest';
import { barValue, cutTitle, words } from './format';

describe('chart texts', () => {
	it.each([
		['x'.repeat(40), 36, 'x'.repeat(36) + '…'],
		['x'.repeat(36), 36, 'x'.repeat(36)],
		['y'.repeat(23), 22, 'y'.repeat(22) + '…'],
		['z'.repeat(29), 28, 'z'.repeat(28) + '…'],
		// An emoji counts as one character and is never split.
		['😀'.repeat(30), 28, '😀'.repeat(28) + '…']
	])('cuts %j at %i', (title, max, text) => {
		expect(cutTitle(title, max)).toBe(text);
	});

	it('writes word counts and bar values', () => {
		expect([words(1), words(2), words(0)]).toEqual(['1 word', '2 words', '0 words']);
		expect([barValue(12345), barValue(12.34), barValue(7)]).toEqual(['12,345', '12.3', '7']);
	});
});
