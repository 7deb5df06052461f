import { describe, expect, it } from 'vitest';
import { DialogueHighlight, dialogueMarks, type Mark } from './dialogue-highlight';
import type { PlainText } from '$lib/editor/plain-text';

// A one-paragraph plain text whose characters start at editor position 1.
function plain(text: string): PlainText {
	const map: number[] = [];
	let at = 1;
	for (const ch of text) {
		map.push(at);
		at += ch.length;
	}
	return { text, map };
}

describe('dialogueMarks', () => {
	it('marks the quotes and the inside, in place after an emoji', () => {
		// "😀 " is two characters but three UTF-16 units: the range counts characters.
		const text = '😀 "Hi," she said.';
		expect(dialogueMarks(plain(text), [{ char_start: 2, char_end: 7 }])).toEqual([
			{ from: 4, to: 5, className: 'debug-highlight-quote' },
			{ from: 5, to: 8, className: 'debug-highlight-inner' },
			{ from: 8, to: 9, className: 'debug-highlight-quote' }
		]);
	});

	it('skips a range reaching beyond the text', () => {
		expect(dialogueMarks(plain('"a"'), [{ char_start: 1, char_end: 9 }])).toEqual([]);
	});
});

describe('DialogueHighlight', () => {
	function setup(text: string | null) {
		let marks: Mark[] = [];
		const timers: (() => void)[] = [];
		const sent: string[] = [];
		const editor =
			text === null
				? null
				: { plainText: () => plain(text), setDebugDecorations: (m: Mark[]) => (marks = m) };
		const dialogue = new DialogueHighlight({
			editor: () => editor,
			find: async (t) => {
				sent.push(t);
				return t === '' ? [] : [{ char_start: 0, char_end: 4 }];
			},
			setTimer: (fn) => timers.push(fn),
			clearTimer: () => timers.pop()
		});
		return { dialogue, marks: () => marks, timers, sent };
	}

	it('switches on and off, recomputing once after a burst of changes', async () => {
		const t = setup('"Hi" he said');
		expect(await t.dialogue.toggle()).toBe(true);
		expect(t.marks()).toHaveLength(3);
		t.dialogue.changed();
		t.dialogue.changed();
		expect(t.timers).toHaveLength(1);
		t.timers[0]();
		await Promise.resolve();
		expect(t.sent).toHaveLength(2);
		expect(await t.dialogue.toggle()).toBe(false);
		expect(t.marks()).toEqual([]);
	});

	it('does nothing without an open chapter and marks nothing in an empty one', async () => {
		expect(await setup(null).dialogue.toggle()).toBe(false);
		const empty = setup('');
		expect(await empty.dialogue.toggle()).toBe(true);
		expect(empty.marks()).toEqual([]);
	});
});
