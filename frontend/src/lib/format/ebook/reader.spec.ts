import { describe, expect, it } from 'vitest';
import { jumpTarget } from './reader';

describe('the jump field', () => {
	it('reads whole numbers clamped to the locations, anything else as no jump', () => {
		const cases: [string, number | null][] = [
			['7', 7],
			[' 12 ', 12],
			['0', 1],
			['-3', 1],
			['999', 40],
			['4.5', null],
			['abc', null],
			['', null]
		];
		for (const [text, target] of cases) {
			expect(jumpTarget(text, 40), JSON.stringify(text)).toBe(target);
		}
	});
});
