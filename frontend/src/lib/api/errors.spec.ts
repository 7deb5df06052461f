import { afterEach, describe, expect, it, vi } from 'vitest';
import { commandErrorText, showCommandError } from './errors';
import { toastStore } from '$lib/stores/toasts.svelte';

describe('commandErrorText', () => {
	it.each([
		['Chapter not found', 'Could not rename the chapter: Chapter not found'],
		[new Error('database is locked'), 'Could not rename the chapter: database is locked'],
		['  ', 'Could not rename the chapter'],
		[undefined, 'Could not rename the chapter'],
		[null, 'Could not rename the chapter'],
		[42, 'Could not rename the chapter: 42']
	])('%o', (err, expected) => {
		expect(commandErrorText(err, 'Could not rename the chapter')).toBe(expected);
	});
});

describe('showCommandError', () => {
	afterEach(() => vi.restoreAllMocks());

	it('shows the back-end text unchanged in an error toast', () => {
		vi.spyOn(console, 'error').mockImplementation(() => {});
		showCommandError('UNIQUE constraint failed: books.title', 'Could not add the book');
		const last = toastStore.toasts.at(-1);
		expect(last?.type).toBe('error');
		expect(last?.message).toBe('Could not add the book: UNIQUE constraint failed: books.title');
	});
});
