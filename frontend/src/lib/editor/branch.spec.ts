import { afterEach, describe, expect, it, vi } from 'vitest';
import { chapterSchema } from './kit';
import {
	branchSettingValue,
	changeGroups,
	parseBranchSetting,
	REFUSED_MESSAGE,
	stampBranch
} from './branch';
import { ChapterEditor } from './pane';
import { stateWait } from '../../test/waits';
import { press } from '../../test/editor';
import { yUndoPluginKey } from '@tiptap/y-tiptap';
import { changePieces } from './extensions/track-changes/pieces';

const schema = chapterSchema();
const ins = (id: string) => schema.marks.insertion.create({ changeId: id });
const del = (id: string) => schema.marks.deletion.create({ changeId: id });
const fmt = (id: string, attrs: { formatAdded?: string; formatRemoved?: string }) =>
	schema.marks.formatChange.create({ changeId: id, ...attrs });
const text = (t: string, marks = [] as ReturnType<typeof ins>[]) => schema.text(t, marks);
const doc = (...paragraphs: ReturnType<typeof text>[][]) =>
	schema.node(
		'doc',
		null,
		paragraphs.map((p) => schema.node('paragraph', null, p))
	);

describe('the branch setting', () => {
	it.each([
		[null, null],
		['', null],
		['not json', null],
		['[1]', null],
		['{"created_at":"2026-01-01T00:00:00.000Z"}', null],
		['{"name":""}', null],
		['{"name":"Pacing"}', { name: 'Pacing', created_at: '', show: true }],
		[
			'{"name":"Pacing","created_at":"2026-01-01T00:00:00.000Z","show":false}',
			{ name: 'Pacing', created_at: '2026-01-01T00:00:00.000Z', show: false }
		]
	])('%s reads as %j', (stored, read) => {
		expect(parseBranchSetting(stored)).toEqual(read);
	});

	it('stamps a blank name as "Untitled branch" and stores name, time and whether it shows', () => {
		const b = stampBranch('   ', new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 6)));
		expect(b).toEqual({ name: 'Untitled branch', created_at: '2026-01-02T03:04:05.006Z' });
		expect(JSON.parse(branchSettingValue(b, false))).toEqual({ ...b, show: false });
		expect(stampBranch('  Pacing ', new Date()).name).toBe('Pacing');
		expect(branchSettingValue(null, true)).toBe('');
	});
});

describe('change groups', () => {
	it('merges a change inside a longer one of its type and sorts by start', () => {
		// "big" is an insertion holding the insertion "small"; "gone" a deletion before both.
		const d = doc([
			text('Keep '),
			text('old', [del('gone')]),
			text(' then '),
			text('new ', [ins('big')]),
			text('tiny', [ins('small')]),
			text(' words', [ins('big')])
		]);
		const groups = changeGroups(d);
		expect(groups.map((g) => [g.id, g.type, g.text])).toEqual([
			['gone', 'deletion', 'old'],
			['big|small', 'insertion', 'new  words']
		]);
		expect(groups[1].changeIds).toEqual(['big', 'small']);
		expect(groups[0].context).toBe('Keep ');
	});

	it('takes an insertion over a deletion over a format change within one change id', () => {
		const d = doc([
			text('a', [fmt('x', { formatAdded: 'bold' })]),
			text('b', [del('x')]),
			text('c', [del('y')]),
			text('d', [fmt('y', { formatAdded: 'bold' })]),
			text('e', [ins('x')])
		]);
		expect(changeGroups(d).map((g) => [g.id, g.type])).toEqual([
			['x', 'insertion'],
			['y', 'deletion']
		]);
	});

	it.each([
		[{ formatAdded: 'bold' }, { verb: 'added', name: 'bold' }],
		[{ formatRemoved: 'italic' }, { verb: 'removed', name: 'italic' }],
		[{}, null]
	])('a format change %j names %j', (attrs, format) => {
		const [g] = changeGroups(doc([text('Plain '), text('styled', [fmt('f', attrs)])]));
		expect(g.type).toBe('formatChange');
		expect(g.format).toEqual(format);
	});

	it('gives 40 positions of context before a change, blocks joined by a space', () => {
		const first = 'A first paragraph of some length here.';
		const d = doc([text(first)], [text('Then '), text('new', [ins('n')])]);
		const [g] = changeGroups(d);
		// 40 positions back from the change: the paragraph boundary counts as two positions.
		const expected = `${first.slice(first.length - 33)} Then `;
		expect(g.context).toBe(expected);
		expect(g.from).toBe(first.length + 2 + 1 + 'Then '.length);
	});
});

// Text typed at `pos`, as the view hands it to the editor's input handlers.
function typed(ce: ChapterEditor, pos: number, t: string): void {
	const view = ce.editor.view;
	view.someProp('handleTextInput', (f) => f(view, pos, pos, t, () => view.state.tr));
}

describe('the hidden branch guard', () => {
	const open: ChapterEditor[] = [];
	afterEach(() => open.splice(0).forEach((e) => e.destroy()));

	async function editorWithBranch(now: () => number) {
		const notices: string[] = [];
		const stored = new Map<string, string>([
			['branch:7', '{"name":"Pacing","created_at":"","show":true}']
		]);
		const element = document.createElement('div');
		document.body.appendChild(element);
		const ce = new ChapterEditor({
			element,
			bytes: null,
			prefs: { typewriterMode: false, disableSmartQuotes: true, disableAutoCapitalize: true },
			callbacks: { onnotice: (m) => notices.push(m) },
			scroller: () => null,
			chapterId: 7,
			branchStore: {
				read: async (key) => stored.get(key) ?? null,
				write: async (key, value) => stored.set(key, value)
			},
			now
		});
		open.push(ce);
		await vi.waitFor(() => expect(ce.branchState.branch?.name).toBe('Pacing'), stateWait);
		return { ce, notices, stored };
	}

	it('refuses replacing tracked text while hidden, saying so once per 1,500 ms; typing passes', async () => {
		let t = 0;
		const { ce, notices, stored } = await editorWithBranch(() => t);
		const ed = ce.editor;
		ed.commands.setTextSelection(1);
		ed.commands.insertContent('Plain ');
		// Typed while the branch shows: an insertion.
		typed(ce, 7, 'added');
		expect(changeGroups(ed.state.doc).map((g) => g.text)).toEqual(['added']);
		ce.toggleBranch();
		expect(JSON.parse(stored.get('branch:7')!).show).toBe(false);
		const before = ed.state.doc.textContent;
		const replace = () => ed.view.dispatch(ed.state.tr.insertText('X', 8, 10));
		replace();
		t = 1000;
		replace();
		expect(ed.state.doc.textContent).toBe(before);
		expect(notices).toEqual([REFUSED_MESSAGE]);
		t = 1600;
		replace();
		expect(notices).toEqual([REFUSED_MESSAGE, REFUSED_MESSAGE]);
		// Replacing untracked text and typing at a point both pass.
		ed.view.dispatch(ed.state.tr.insertText('p', 1, 2));
		ed.view.dispatch(ed.state.tr.insertText('new ', 1));
		expect(ed.state.doc.textContent).toBe('new plain added');
		expect(notices.length).toBe(2);
	});

	it('ends the branch when the last change is pushed', async () => {
		const { ce, stored } = await editorWithBranch(() => 0);
		const ed = ce.editor;
		typed(ce, 1, 'words');
		const [g] = changeGroups(ed.state.doc);
		ce.branchAccept(g.changeIds);
		expect(ce.branchState.branch).toBeNull();
		expect(stored.get('branch:7')).toBe('');
		expect(ed.state.doc.textContent).toBe('words');
	});

	// A branch ended by pushing or discarding its last change takes the undo history with it, so
	// no undo or redo brings its marks back with no branch around them.
	it.each([
		['an insertion pushed', 'insert', 'push', 'Plain very fond words'],
		['an insertion discarded', 'insert', 'discard', 'Plain very fond '],
		['an insertion pushed with "Push all"', 'insert', 'pushAll', 'Plain very fond words'],
		['a deletion pushed', 'delete', 'push', 'Plain words'],
		['a deletion discarded with "Discard all"', 'delete', 'discardAll', 'Plain very fond words']
	] as const)('after %s, undo brings back no tracked change', async (_n, edit, end, text) => {
		const { ce, stored } = await editorWithBranch(() => 0);
		const ed = ce.editor;
		ed.commands.setTextSelection(1);
		ed.commands.insertContent('Plain very fond ');
		if (edit === 'insert') {
			typed(ce, 17, 'words');
		} else {
			ed.commands.insertContent('words');
			ed.commands.setTextSelection({ from: 7, to: 17 });
			press(ed, 'Backspace');
		}
		const [g] = changeGroups(ed.state.doc);
		expect(g.type).toBe(edit === 'insert' ? 'insertion' : 'deletion');
		expect(ce.canUndo()).toBe(true);
		({
			push: () => ce.branchAccept(g.changeIds),
			discard: () => ce.branchReject(g.changeIds),
			pushAll: () => ce.branchAcceptAll(),
			discardAll: () => ce.branchRejectAll()
		})[end]();
		expect(stored.get('branch:7')).toBe('');
		expect(ed.state.doc.textContent).toBe(text);
		expect([ce.canUndo(), ce.canRedo()]).toEqual([false, false]);
		ce.undo();
		ce.redo();
		expect(ed.state.doc.textContent).toBe(text);
		expect(changePieces(ed.state.doc)).toEqual([]);
		expect(ce.branchState.branch).toBeNull();
	});

	it('undo inside a branch still brings a discarded change back, listed', async () => {
		const { ce } = await editorWithBranch(() => 0);
		const ed = ce.editor;
		ed.commands.setTextSelection(1);
		ed.commands.insertContent('One two');
		typed(ce, 4, ' and');
		typed(ce, ed.state.doc.content.size - 1, ' three');
		expect(changeGroups(ed.state.doc).map((g) => g.text)).toEqual([' and', ' three']);
		const [first] = changeGroups(ed.state.doc);
		// The discard is a step of its own, as it is when the author clicks after typing.
		yUndoPluginKey.getState(ed.state)?.undoManager.stopCapturing();
		ce.branchReject(first.changeIds);
		expect(ed.state.doc.textContent).toBe('One two three');
		ce.undo();
		expect(ed.state.doc.textContent).toBe('One and two three');
		expect(ce.branchState.branch?.name).toBe('Pacing');
		expect(ce.changeGroups().map((g) => g.text)).toEqual([' and', ' three']);
	});
});
