import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SelectionCopier, copiedMessage } from './copy';

describe('copying from the palette panel', () => {
	let written: string[];
	let shown: string[];
	let refuse: boolean;
	let copier: SelectionCopier;

	beforeEach(() => {
		vi.useFakeTimers();
		written = [];
		shown = [];
		refuse = false;
		copier = new SelectionCopier(
			async (t) => {
				if (refuse) {
					throw new Error('denied');
				}
				written.push(t);
			},
			(m) => shown.push(m),
			{ set: (fn, ms) => setTimeout(fn, ms), clear: (h) => clearTimeout(h as number) }
		);
	});
	afterEach(() => vi.useRealTimers());

	it.each([
		['short', 'Copied "short" to clipboard'],
		['x'.repeat(60), `Copied "${'x'.repeat(60)}" to clipboard`],
		['y'.repeat(61), `Copied "${'y'.repeat(60)}\u2026" to clipboard`],
		['😀'.repeat(61), `Copied "${'😀'.repeat(60)}\u2026" to clipboard`]
	])('the message for %j', (text, message) => {
		expect(copiedMessage(text)).toBe(message);
	});

	it('copies the whole trimmed text and keeps the message 2,500 ms after the latest copy', async () => {
		const long = ' a phrase much longer than sixty characters, copied whole to the clipboard ';
		await copier.copy(long);
		expect(written).toEqual([long.trim()]);
		await vi.advanceTimersByTimeAsync(2000);
		await copier.copy('second');
		await vi.advanceTimersByTimeAsync(2499);
		expect(shown.at(-1)).toBe('Copied "second" to clipboard');
		await vi.advanceTimersByTimeAsync(1);
		expect(shown.at(-1)).toBe('');
	});

	it('does nothing for a blank selection, and keeps the hint when the clipboard refuses', async () => {
		const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
		await copier.copy('  \n ');
		refuse = true;
		await copier.copy('word');
		expect(written).toEqual([]);
		expect(shown).toEqual([]);
		expect(warn).toHaveBeenCalledWith('[palette] clipboard copy failed:', expect.any(Error));
		warn.mockRestore();
	});
});
