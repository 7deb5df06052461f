import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ownBookLine, RemovalArm } from './library-view';
import type { LibraryBook } from '$lib/api';

describe('RemovalArm', () => {
	beforeEach(() => vi.useFakeTimers());
	afterEach(() => vi.useRealTimers());

	it('arms on the first click, removes on the second within 4 s', () => {
		const changes: (string | null)[] = [];
		const arm = new RemovalArm((id) => changes.push(id));
		expect(arm.click('user:1')).toBe(false);
		vi.advanceTimersByTime(3999);
		expect(arm.armed).toBe('user:1');
		expect(arm.click('user:1')).toBe(true);
		expect(arm.armed).toBeNull();
		// The stopped timer does not fire later.
		vi.advanceTimersByTime(10_000);
		expect(changes).toEqual(['user:1', null]);
	});

	it('disarms after 4 s, so the next click arms again', () => {
		const arm = new RemovalArm();
		arm.click('user:1');
		vi.advanceTimersByTime(4000);
		expect(arm.armed).toBeNull();
		expect(arm.click('user:1')).toBe(false);
	});

	it('arming another book ends the earlier arming and its timer', () => {
		const arm = new RemovalArm();
		arm.click('user:1');
		vi.advanceTimersByTime(3000);
		expect(arm.click('user:2')).toBe(false);
		vi.advanceTimersByTime(3000);
		expect(arm.armed).toBe('user:2');
		vi.advanceTimersByTime(1000);
		expect(arm.armed).toBeNull();
	});
});

it('ownBookLine groups the word count and counts an absent one as 0', () => {
	const book = { wordCount: 160_000 } as LibraryBook;
	expect(ownBookLine(book)).toBe(
		`Derived statistics from your own manuscript (${(160_000).toLocaleString()} words). Stored locally on this machine only.`
	);
	expect(ownBookLine({} as LibraryBook)).toContain('(0 words)');
});
