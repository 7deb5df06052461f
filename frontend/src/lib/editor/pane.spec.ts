import { afterEach, describe, expect, it, vi } from 'vitest';
import * as Y from 'yjs';
import { ChapterEditor, type EditorCallbacks } from './pane';
import { createChapterDoc } from './chapter-doc';
import { plainTextWithMap } from './plain-text';
import { readFixture } from '../../test/ydoc-fixtures';
import { emitFrom } from '$lib/events';

const open: ChapterEditor[] = [];

function build(bytes: Uint8Array | null, callbacks: EditorCallbacks = {}) {
	const element = document.createElement('div');
	document.body.appendChild(element);
	const ce = new ChapterEditor({
		element,
		bytes,
		prefs: { typewriterMode: false, disableSmartQuotes: true, disableAutoCapitalize: true },
		callbacks,
		scroller: () => null
	});
	open.push(ce);
	return ce;
}

// The text a stored chapter holds, as the back end reads it.
function storedText(bytes: Uint8Array): string {
	const { doc, fragment } = createChapterDoc(bytes);
	const out = fragment
		.toArray()
		.map((b) => (b instanceof Y.XmlElement ? b.toDOM().textContent : ''))
		.join('|');
	doc.destroy();
	return out;
}

describe('the chapter editor', () => {
	afterEach(() => {
		open.splice(0).forEach((e) => e.destroy());
	});

	it('opens the stored chapter and reports each change with bytes that hold it', () => {
		const changes: (() => Uint8Array)[] = [];
		const ce = build(readFixture('three_paragraphs').bytes, { onchange: (b) => changes.push(b) });
		const before = plainTextWithMap(ce.editor.state.doc).text;
		expect(before).toBe(readFixture('three_paragraphs').text);
		expect(changes).toEqual([]);
		ce.editor.commands.insertContentAt(1, 'New ');
		expect(changes.length).toBeGreaterThan(0);
		const bytes = changes.at(-1)!();
		expect(storedText(bytes).startsWith('New ')).toBe(true);
		// Encoded once per change, however often it is asked for.
		expect(changes.at(-1)!()).toBe(bytes);
	});

	it('refuses bytes it cannot read instead of opening an empty chapter', () => {
		expect(() => build(Uint8Array.of(1, 2, 3, 250, 7))).toThrow(/cannot be read/);
	});

	it('still gives the bytes of the last change after it was destroyed', () => {
		let last: (() => Uint8Array) | null = null;
		const ce = build(null, { onchange: (b) => (last = b) });
		ce.editor.commands.insertContent('Kept after closing');
		ce.destroy();
		expect(storedText(last!())).toBe('Kept after closing');
	});

	it('calls onready once per build', async () => {
		vi.useFakeTimers();
		const ready = vi.fn();
		const ce = build(null, { onready: ready });
		await vi.advanceTimersByTimeAsync(100);
		ce.ready();
		expect(ready).toHaveBeenCalledTimes(1);
		vi.useRealTimers();
	});

	it('commits a word on the space after it, not on a second space', () => {
		const commits = vi.fn();
		const ce = build(null, { onwordcommit: commits });
		ce.editor.commands.insertContent('word');
		const press = (key: string) => {
			ce.editor.view.dom.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
			if (key === ' ') {
				ce.editor.commands.insertContent(' ');
			}
		};
		press(' ');
		press(' ');
		expect(commits).toHaveBeenCalledTimes(1);
	});

	it('maps relative positions through the document and replaces a selection', () => {
		const ce = build(null);
		ce.editor.commands.insertContent('The grey harbour');
		const rel = ce.createRelativePositions(5, 9)!;
		ce.editor.commands.insertContentAt(1, 'See: ');
		expect(ce.resolveRelativePositions(rel.yStart, rel.yEnd)).toEqual({ from: 10, to: 14 });
		ce.select(10, 14);
		expect(ce.getTextBetween(10, 14)).toBe('grey');
		expect(ce.replaceCurrentSelection('blue')).toBe(true);
		expect(ce.editor.state.doc.textContent).toBe('See: The blue harbour');
		ce.clearSelection();
		expect(ce.replaceCurrentSelection('x')).toBe(false);
	});

	it('inserts, moves and removes note and state markers by id', () => {
		const ce = build(null);
		ce.editor.commands.insertContent('abcdef');
		ce.insertNoteMarker(2, 11, 3);
		ce.insertStateMarker(5, 21, 'fact');
		expect([...ce.getNoteMarkerPositions()]).toEqual([[11, 2]]);
		expect([...ce.getStateMarkerPositions()]).toEqual([[21, 5]]);
		ce.moveNoteMarker(11, 6, 2);
		expect(ce.getNoteMarkerPositions().get(11)).toBe(5);
		ce.removeStateMarker(21);
		expect(ce.getStateMarkerPositions().size).toBe(0);
		ce.removeNoteMarker(11);
		expect(ce.editor.state.doc.textContent).toBe('abcdef');
	});

	it('reports clicks on note highlights and state markers until it is destroyed', () => {
		const oncommentclick = vi.fn();
		const onstateclick = vi.fn();
		const ce = build(null, { oncommentclick, onstateclick });
		const dom = ce.editor.view.dom;
		emitFrom(dom, 'comment-highlight-click', { commentId: 7 });
		emitFrom(dom, 'comment-highlight-click', { commentId: Number('x') });
		emitFrom(dom, 'state-marker-click', { stateId: 21, stateType: 'fact' });
		expect(oncommentclick.mock.calls).toEqual([[7]]);
		expect(onstateclick.mock.calls).toEqual([[21, 'fact']]);
		ce.destroy();
		emitFrom(dom, 'comment-highlight-click', { commentId: 8 });
		emitFrom(dom, 'state-marker-click', { stateId: 22, stateType: 'fact' });
		expect(oncommentclick).toHaveBeenCalledTimes(1);
		expect(onstateclick).toHaveBeenCalledTimes(1);
	});

	it('logs a backward caret jump shortly after typing that no key, mouse or change explains', () => {
		let now = 10_000;
		const element = document.createElement('div');
		document.body.appendChild(element);
		const ce = new ChapterEditor({
			element,
			bytes: null,
			prefs: { typewriterMode: false, disableSmartQuotes: true, disableAutoCapitalize: true },
			callbacks: {},
			scroller: () => null,
			now: () => now
		});
		open.push(ce);
		vi.spyOn(console, 'warn').mockImplementation(() => {});
		window.__tlwCursorJumps = [];
		ce.editor.commands.insertContent('a sentence of words');
		const moveTo = (pos: number) => ce.editor.commands.setTextSelection(pos);
		moveTo(20);
		ce.editor.view.dom.dispatchEvent(new KeyboardEvent('keydown', { key: 'x', bubbles: true }));
		now += 300;
		moveTo(18); // two positions back: not a jump
		moveTo(10);
		expect(window.__tlwCursorJumps.map((j) => [j.from, j.to])).toEqual([[18, 10]]);
		now += 2500; // long after typing
		moveTo(2);
		expect(window.__tlwCursorJumps).toHaveLength(1);
	});

	it('draws debug ranges and gives state markers their entity colour', () => {
		const ce = build(null);
		ce.editor.commands.insertContent('abcdef');
		ce.setDebugDecorations([{ from: 2, to: 4, className: 'debug-highlight' }]);
		expect(ce.editor.view.dom.querySelector('.debug-highlight')?.textContent).toBe('bc');
		ce.insertStateMarker(3, 21, 'fact');
		ce.setStateColors({ 21: '#aa3300' });
		const color = () =>
			ce.editor.view.dom
				.querySelector<HTMLElement>('[data-state-id="21"]')
				?.style.getPropertyValue('--state-color');
		expect(color()).toBe('#aa3300');
		// Kept through edits that draw the marker again.
		ce.editor.commands.insertContentAt(1, 'new text ');
		ce.editor.commands.insertContentAt(ce.getStateMarkerPositions().get(21)!, 'x');
		expect(color()).toBe('#aa3300');
		ce.setStateColors({ 21: 'red; background: url(x)' });
		expect(color()).toBe('red background: url(x)');
		ce.setStateColors({});
		expect(color()).toBe('');
	});
});
