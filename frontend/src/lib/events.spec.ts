import { describe, expect, it, vi } from 'vitest';
import { emit, emitFrom, listen } from './events';

describe('window events', () => {
	it('hands each listener the detail until it stops, and reaches the window from an element', () => {
		const cards = vi.fn();
		const stop = listen('family-card-edit', cards);
		emit('family-card-edit', { characterId: 7 });
		stop();
		emit('family-card-edit', { characterId: 8 });
		expect(cards.mock.calls).toEqual([[{ characterId: 7 }]]);

		const box = document.createElement('div');
		document.body.append(box);
		const onBox = vi.fn();
		const onWindow = vi.fn();
		const stops = [
			listen('comment-highlight-click', onBox, box),
			listen('comment-highlight-click', onWindow)
		];
		emitFrom(box, 'comment-highlight-click', { commentId: 3 });
		stops.forEach((s) => s());
		box.remove();
		expect(onBox.mock.calls).toEqual([[{ commentId: 3 }]]);
		expect(onWindow.mock.calls).toEqual([[{ commentId: 3 }]]);
	});

	it('raises an event without a detail as a script raising it by name does', () => {
		const seen: unknown[] = [];
		const note = (e: Event) => seen.push((e as CustomEvent).detail);
		window.addEventListener('tlw-book-changed', note);
		emit('tlw-book-changed');
		window.removeEventListener('tlw-book-changed', note);
		expect(seen).toEqual([null]);
	});
});
