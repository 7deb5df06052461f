import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBridge } from '../../test/fake-bridge';
import { chapterSchema } from '$lib/editor/kit';
import type { ChapterEditor } from '$lib/editor/pane';
import { readFixture } from '../../test/ydoc-fixtures';
import { WorkspaceStore } from './workspace.svelte';

const schema = chapterSchema();
const chapter = (id: number, title = `Chapter ${id}`) => ({
	id,
	title,
	content: [],
	subtitle: null
});
const sent = (cmd: string) => fakeBridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);

// A project of two books: book 1 holds chapters 1 and 2, book 2 chapter 3.
function project(settings: Record<string, string> = {}) {
	let book = 1;
	const store = { ...settings };
	fakeBridge.handler = (cmd, args) => {
		switch (cmd) {
			case 'get_active_book':
				return { id: book, title: `Book ${book}` };
			case 'get_chapters_meta':
				return book === 1 ? [chapter(1), chapter(2)] : [chapter(3)];
			case 'get_chapter':
				return chapter(Number(args.id));
			case 'get_all_chapter_word_counts':
				return book === 1
					? [
							[1, 10],
							[2, 5]
						]
					: [[3, 7]];
			case 'get_project_setting':
				return store[String(args.key)] ?? null;
			case 'set_project_setting':
				store[String(args.key)] = String(args.value);
				return null;
			case 'get_entities':
				throw 'Command get_entities not found';
			case 'get_chapter_comments':
			case 'get_chapter_planning_notes':
				return [];
			default:
				return null;
		}
	};
	return { store, switchBook: (id: number) => (book = id) };
}

// An editor whose document holds `words` words.
function editorWith(words: string) {
	const doc = schema.node('doc', null, [
		schema.node('paragraph', null, words ? [schema.text(words)] : [])
	]);
	return {
		editor: { state: { doc } },
		noteMarkers: () => [],
		setActiveComment: () => {}
	} as unknown as ChapterEditor;
}

function workspaceWith(text: { words: string }) {
	const ws = new WorkspaceStore();
	ws.handle = {
		current: () => editorWith(text.words),
		scroller: () => null,
		revealSelection: () => {}
	};
	return ws;
}

// The editor reports ready; the workspace waits two frames.
async function ready(ws: WorkspaceStore) {
	const done = ws.editorReady();
	await vi.advanceTimersByTimeAsync(50);
	await done;
}

describe('WorkspaceStore', () => {
	beforeEach(() => {
		vi.useFakeTimers();
		fakeBridge.reset();
		vi.spyOn(console, 'warn').mockImplementation(() => {});
	});
	afterEach(() => {
		vi.useRealTimers();
		vi.restoreAllMocks();
	});

	it('saves 500 ms after the last change and reports the delta against the loaded count and the typed words', async () => {
		project();
		const text = { words: 'one two three four five six seven eight nine ten eleven twelve' };
		const ws = workspaceWith(text);
		await ws.load();
		expect(ws.activeId).toBe(1);
		ws.documentChanged(1, Uint8Array.of(1));
		ws.wordCommitted();
		ws.wordCommitted();
		await vi.advanceTimersByTimeAsync(300);
		ws.documentChanged(1, Uint8Array.of(2));
		await vi.advanceTimersByTimeAsync(499);
		expect(sent('update_chapter_content')).toEqual([]);
		await vi.advanceTimersByTimeAsync(1);
		expect(sent('update_chapter_content')).toHaveLength(1);
		expect(Array.from(sent('update_chapter_content')[0].content as Uint8Array)).toEqual([2]);
		expect(sent('log_writing_activity')).toEqual([
			{ chapterId: 1, chapterWords: 12, manuscriptWords: 17, wordsDelta: 2 }
		]);
		expect(sent('log_typed_words')).toEqual([{ count: 2 }]);
		expect(ws.counts[1]).toBe(12);

		// A change that keeps the count: saved, typed words reported, no activity.
		ws.wordCommitted();
		ws.documentChanged(1, Uint8Array.of(3));
		await vi.advanceTimersByTimeAsync(500);
		expect(sent('update_chapter_content')).toHaveLength(2);
		expect(sent('log_writing_activity')).toHaveLength(1);
		expect(sent('log_typed_words')).toEqual([{ count: 2 }, { count: 1 }]);
	});

	it('counts only the words typed into a chapter that was in the bin when the book loaded', async () => {
		project();
		const text = { words: 'one two three four five' };
		const ws = workspaceWith(text);
		await ws.load();
		await ws.openChapter(9);
		await ready(ws);
		text.words = 'one two three four five six';
		ws.documentChanged(9, Uint8Array.of(1));
		await vi.advanceTimersByTimeAsync(500);
		expect(sent('log_writing_activity').map((a) => [a.chapterId, a.wordsDelta])).toEqual([[9, 1]]);
		expect(ws.counts[9]).toBe(6);
	});

	it('saves the previous chapter at once with its latest bytes when another is opened', async () => {
		project();
		const ws = workspaceWith({ words: '' });
		await ws.load();
		ws.documentChanged(1, Uint8Array.of(7));
		ws.documentChanged(1, Uint8Array.of(8));
		await ws.openChapter(2);
		const saves = sent('update_chapter_content');
		expect(saves.map((s) => [s.id, Array.from(s.content as Uint8Array)])).toEqual([[1, [8]]]);
		// The save went out before the next chapter was fetched.
		const order = fakeBridge.calls
			.map((c) => c.cmd)
			.filter((c) => c === 'update_chapter_content' || c === 'get_chapter');
		expect(order.slice(-2)).toEqual(['update_chapter_content', 'get_chapter']);
		await vi.advanceTimersByTimeAsync(1000);
		expect(sent('update_chapter_content')).toHaveLength(1);
		expect(ws.tabs).toEqual([1, 2]);
		// The status bar counts the words left behind; the next report's delta still holds them.
		expect(ws.counts[1]).toBe(0);
		expect(ws.reported[1]).toBe(10);
	});

	it.each([
		['the book changes', (ws: WorkspaceStore) => ws.bookChanged()],
		['the page is left', (ws: WorkspaceStore) => ws.leave()],
		['the page is hidden or the window closes', (ws: WorkspaceStore) => ws.flush()],
		['its tab is closed', (ws: WorkspaceStore) => ws.closeTab(1)]
	])('saves a pending change at once when %s', async (_when, action) => {
		project();
		const ws = workspaceWith({ words: '' });
		await ws.load();
		ws.documentChanged(1, Uint8Array.of(4));
		await action(ws);
		expect(sent('update_chapter_content').map((s) => s.id)).toEqual([1]);
		await vi.advanceTimersByTimeAsync(1000);
		expect(sent('update_chapter_content')).toHaveLength(1);
	});

	it('keeps a view state per book and opens the first chapter when the saved one is gone', async () => {
		const p = project({
			'editor_view_state:1': JSON.stringify({ chapterId: 2, scrolls: { 2: 80 } }),
			'editor_view_state:2': JSON.stringify({ chapterId: 99, scrolls: {} })
		});
		const ws = workspaceWith({ words: '' });
		await ws.load();
		expect(ws.activeId).toBe(2);
		await ready(ws);
		await ws.openChapter(1);
		expect(JSON.parse(p.store['editor_view_state:1']).chapterId).toBe(1);

		p.switchBook(2);
		await ws.bookChanged();
		expect(ws.activeId).toBe(3);
		expect(ws.tabs).toEqual([3]);
		expect(ws.counts).toEqual({ 3: 7 });
		await ready(ws);
		expect(JSON.parse(p.store['editor_view_state:2']).chapterId).toBe(3);
		expect(JSON.parse(p.store['editor_view_state:1']).chapterId).toBe(1);
	});

	it('reads the older view state key and form when the book has none', async () => {
		project({ editor_view_state: JSON.stringify({ chapterId: 2, scrollTop: 120 }) });
		const ws = workspaceWith({ words: '' });
		await ws.load();
		expect(ws.activeId).toBe(2);
		expect(ws.scrolls).toEqual({ 2: 120 });
	});

	it('counts the selected words 120 ms after the selection last changed', async () => {
		project();
		fakeBridge.handler = ((base) => (cmd: string, args: Record<string, unknown>) =>
			cmd === 'count_words' ? String(args.text).split(' ').length : base(cmd, args))(
			fakeBridge.handler
		);
		const ws = workspaceWith({ words: '' });
		await ws.load();
		ws.selectionChanged('a b');
		await vi.advanceTimersByTimeAsync(100);
		ws.selectionChanged('a b c');
		await vi.advanceTimersByTimeAsync(119);
		expect(sent('count_words')).toEqual([]);
		await vi.advanceTimersByTimeAsync(1);
		expect(sent('count_words')).toEqual([{ text: 'a b c' }]);
		expect(ws.selectedWords).toBe(3);
		ws.selectionChanged('   ');
		await vi.advanceTimersByTimeAsync(120);
		expect(ws.selectedWords).toBe(0);
		expect(sent('count_words')).toHaveLength(1);
	});

	it('remembers the last selection with text for the entities panel until pinned or a chapter opens', async () => {
		project();
		const ws = workspaceWith({ words: 'Mara walked along the wall' });
		const made: [number, number][] = [];
		let cleared = 0;
		ws.handle = {
			current: () =>
				({
					createRelativePositions: (from: number, to: number) => {
						made.push([from, to]);
						return { yStart: Uint8Array.of(from), yEnd: Uint8Array.of(to) };
					},
					clearSelection: () => cleared++,
					noteMarkers: () => [],
					setActiveComment: () => {}
				}) as unknown as ChapterEditor,
			scroller: () => null,
			revealSelection: () => {}
		};
		await ws.load();
		ws.selectionMoved('harbour wall', 3, 15);
		ws.selectionMoved('', 20, 20);
		ws.selectionMoved('  ', 20, 22);
		expect([ws.selectedText, ws.cursorPos]).toEqual(['  ', 20]);
		ws.selectionMoved('', 22, 22);
		expect(ws.selectedText).toBe('harbour wall');
		expect(ws.createNotePositions()?.yEnd).toEqual(Uint8Array.of(15));
		expect(made).toEqual([[3, 15]]);
		await vi.advanceTimersByTimeAsync(299);
		expect(ws.cursorMoveTrigger).toBe(0);
		await vi.advanceTimersByTimeAsync(1);
		expect(ws.cursorMoveTrigger).toBe(1);

		ws.clearSelection();
		expect([ws.selectedText, cleared, ws.createNotePositions()]).toEqual(['', 1, null]);
		ws.selectionMoved('wall', 11, 15);
		await ws.openChapter(2);
		expect(ws.selectedText).toBe('');
	});

	it('adds the trimmed word to the kanban of the open chapter, and its notes list it at once', async () => {
		project();
		// The back end keeps what is added, as it would.
		const added: { chapter_id: number; description: string }[] = [];
		fakeBridge.handler = ((base) => (cmd: string, args: Record<string, unknown>) => {
			if (cmd === 'add_chapter_planning_note') {
				added.push({ chapter_id: Number(args.chapterId), description: String(args.description) });
				return added.length;
			}
			if (cmd === 'get_chapter_planning_notes') {
				return added
					.filter((n) => n.chapter_id === args.chapterId)
					.map((n, i) => ({ id: i + 1, title: '', sort_order: i, status: '', ...n }));
			}
			return base(cmd, args);
		})(fakeBridge.handler);
		const ws = workspaceWith({ words: '' });
		await ws.load();
		await vi.advanceTimersByTimeAsync(1000);
		expect(ws.notes.planning).toEqual([]);
		await ws.addToKanban('  the storm ');
		expect(sent('add_chapter_planning_note')).toEqual([
			{ chapterId: 1, title: '', description: 'the storm' }
		]);
		expect(ws.notes.planning.map((n) => n.description)).toEqual(['the storm']);
	});
});

describe('creating a version', () => {
	beforeEach(() => {
		vi.useFakeTimers();
		fakeBridge.reset();
		vi.spyOn(console, 'warn').mockImplementation(() => {});
	});
	afterEach(() => {
		vi.useRealTimers();
		vi.restoreAllMocks();
	});

	// The fixture's document holds comment 42 and state marker 77.
	const everything = Array.from(readFixture('schema_everything').bytes);
	it.each([
		{ name: 'rewrites the markers and saves the copy again', comments: [[42, 420]], resaved: true },
		{ name: 'saves nothing more when no marker matches', comments: [[5, 6]], resaved: false },
		{ name: 'saves nothing more for a chapter without notes', comments: [], resaved: false }
	])('$name', async ({ comments, resaved }) => {
		project();
		const base = fakeBridge.handler;
		fakeBridge.handler = (cmd, args) =>
			cmd === 'create_chapter_version'
				? {
						version_id: 9,
						content: everything,
						comments: comments.map(([old_id, new_id]) => ({ old_id, new_id })),
						state_markers: []
					}
				: base(cmd, args);
		const ws = workspaceWith({ words: 'a b' });
		await ws.load();
		ws.documentChanged(1, Uint8Array.of(4));
		await ws.createVersion(1);
		const order = fakeBridge.calls
			.map((c) => (c.cmd === 'update_chapter_content' ? `save ${c.args.id}` : c.cmd))
			.filter((c) => c.startsWith('save') || c === 'create_chapter_version');
		// The pending change goes first, then the version, then the rewritten copy if any.
		expect(order).toEqual(
			resaved
				? ['save 1', 'create_chapter_version', 'save 9']
				: ['save 1', 'create_chapter_version']
		);
	});
});

describe('closing the window', () => {
	beforeEach(() => {
		vi.useFakeTimers();
		fakeBridge.reset();
		vi.spyOn(console, 'warn').mockImplementation(() => {});
	});
	afterEach(() => {
		vi.useRealTimers();
		vi.restoreAllMocks();
	});

	it('saves a jot pad change and a note being typed at once, through the close flush', async () => {
		project();
		const ws = workspaceWith({ words: '' });
		await ws.load();
		ws.jotChanged('<p>lamp oil</p>');
		ws.notes.typed(5, 'who keeps the light');
		await ws.leave();
		expect(sent('set_project_setting').filter((a) => a.key === 'jot_pad')).toEqual([
			{ key: 'jot_pad', value: '<p>lamp oil</p>' }
		]);
		expect(sent('update_comment')).toEqual([{ id: 5, noteText: 'who keeps the light' }]);
		// Nothing is sent twice when the timer would have fired.
		await vi.advanceTimersByTimeAsync(1000);
		expect(sent('set_project_setting').filter((a) => a.key === 'jot_pad')).toHaveLength(1);
	});
});

describe('replacing a text for the search panel', () => {
	beforeEach(() => {
		vi.useFakeTimers();
		vi.spyOn(console, 'warn').mockImplementation(() => {});
	});

	it('answers false at once for an empty text, opening nothing', async () => {
		project();
		const ws = workspaceWith({ words: 'a cat sat' });
		await ws.load();
		const fetched = sent('get_chapter').length;
		let answer: boolean | null = null;
		void ws.replaceText({ chapterId: 2, searchText: '', position: 0 }, 'dog').then((v) => {
			answer = v;
		});
		await vi.advanceTimersByTimeAsync(0);
		expect(answer).toBe(false);
		expect(sent('get_chapter')).toHaveLength(fetched);
		expect(ws.activeId).toBe(1);
	});
});
