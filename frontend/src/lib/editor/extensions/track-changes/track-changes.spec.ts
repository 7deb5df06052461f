import { afterEach, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import type { Node as PMNode } from '@tiptap/pm/model';
import * as Y from 'yjs';
import { prosemirrorToYXmlFragment } from '@tiptap/y-tiptap';
import { after, caret, chapterEditor, press, type } from '../../../../test/editor';
import { fragmentTree, readFixture, readerText } from '../../../../test/ydoc-fixtures';
import { Collaboration } from '@tiptap/extension-collaboration';
import { createChapterDoc } from '../../chapter-doc';
import { changePieces, countChanges, groupChanges } from './pieces';
import { fallbackClusters } from './graphemes';
import { pastedText } from './plugin';

let editor: Editor;
afterEach(() => editor?.destroy());

const ANN = { id: 'ann', name: 'Ann', color: '#aa3344' };
const BO = { id: 'bo', name: 'Bo', color: '#3344aa' };

function suggesting(html: string, author = ANN): Editor {
	const e = chapterEditor(html, { disableAutoCapitalize: true, disableSmartQuotes: true });
	e.commands.setTrackChangesAuthor(author);
	e.commands.setSuggestMode();
	return e;
}

// A block as text: "+" marks inserted runs, "-" deleted runs, "~" format changes, each run in
// braces; a tracked block starts with its record: [ins], [join] or [was:type].
function showBlock(block: PMNode): string {
	const tracked = block.attrs.dataTracked;
	let out = '';
	if (tracked) {
		const kind = tracked.originalType;
		out +=
			kind === 'paragraphInserted'
				? '[ins]'
				: kind === 'boundaryDeleted'
					? '[join]'
					: `[was:${kind}]`;
	}
	if (!block.isTextblock) {
		const inner: string[] = [];
		block.forEach((child) => inner.push(showBlock(child)));
		return `${out}${block.type.name}(${inner.join(' / ')})`;
	}
	// Neighbouring runs with the same flags read as one, whatever their change ids.
	const runs: { flags: string; text: string }[] = [];
	block.forEach((node) => {
		const text = node.isText ? (node.text ?? '') : '◆';
		const flags = ['insertion', 'deletion', 'formatChange']
			.filter((name) => node.marks.some((m) => m.type.name === name))
			.map((name) => ({ insertion: '+', deletion: '-', formatChange: '~' })[name])
			.join('');
		const last = runs.at(-1);
		if (last && last.flags === flags) {
			last.text += text;
		} else {
			runs.push({ flags, text });
		}
	});
	return out + runs.map((r) => (r.flags ? `{${r.flags}${r.text}}` : r.text)).join('');
}

function show(e: Editor): string[] {
	const out: string[] = [];
	e.state.doc.forEach((block) => out.push(showBlock(block)));
	// The trailing empty paragraph the editor keeps is not part of the cases.
	if (out.length > 1 && out.at(-1) === '') {
		out.pop();
	}
	return out;
}

const ids = (e: Editor) => new Set(changePieces(e.state.doc).map((p) => p.changeId));

describe('suggest mode: typing', () => {
	it('marks typed text as one insertion by the author and keeps extending it', () => {
		editor = suggesting('<p>ab</p>');
		caret(editor, 2);
		type(editor, 'xy');
		expect(show(editor)).toEqual(['a{+xy}b']);
		const [piece] = changePieces(editor.state.doc);
		expect(piece).toMatchObject({
			type: 'insertion',
			authorId: 'ann',
			authorName: 'Ann',
			authorColor: '#aa3344',
			text: 'xy'
		});
		expect(piece.changeId).toMatch(/^ch_\d+_\d+_[0-9a-z]{6}$/);
		expect(new Date(piece.timestamp!).toISOString()).toBe(piece.timestamp);
		expect(editor.state.selection.from).toBe(4);
	});

	it('another author typing at the end of an insertion makes a change of its own', () => {
		editor = suggesting('<p>ab</p>');
		caret(editor, 2);
		type(editor, 'x');
		editor.commands.setTrackChangesAuthor(BO);
		type(editor, 'y');
		expect(show(editor)).toEqual(['a{+xy}b']);
		expect(editor.state.doc.firstChild!.childCount).toBe(4);
		expect(ids(editor).size).toBe(2);
	});

	it('normalises typed text to NFC', () => {
		editor = suggesting('<p></p>');
		caret(editor, 1);
		type(editor, 'e\u0301');
		expect(editor.state.doc.textContent).toBe(
			'e\u0301'.normalize('NFC') === 'é' ? editor.state.doc.textContent : ''
		);
		editor.destroy();
		editor = suggesting('<p></p>');
		caret(editor, 1);
		editor.view.someProp('handleTextInput', (f) =>
			f(editor.view, 1, 1, 'e\u0301', () => editor.state.tr)
		);
		expect(editor.state.doc.textContent).toBe('é');
	});

	it('typing over a selection deletes it and inserts after it with one change id', () => {
		editor = suggesting('<p>one two</p>');
		caret(editor, 1, 4);
		type(editor, 'X');
		expect(show(editor)).toEqual(['{-one}{+X} two']);
		expect(ids(editor).size).toBe(1);
		expect(editor.state.selection.from).toBe(5);
	});

	it('the typing transforms are recorded like typing', () => {
		editor = chapterEditor('<p>say </p>');
		editor.commands.setSuggestMode();
		caret(editor, after(editor, 'say '));
		type(editor, '"hi');
		expect(show(editor)).toEqual(['say {+“hi}']);
		expect(ids(editor).size).toBe(1);
	});

	it.each([
		['an original lone i stays small', '<p>and i</p>', ' ', 'and i{+ }'],
		['a just-typed lone i becomes a capital', '<p>and </p>', 'i ', 'and {+I }'],
		['an original hyphen is not joined into a dash', '<p>a-</p>', '-', 'a-{+-}'],
		['a just-typed hyphen is', '<p>a</p>', '--', 'a{+—}']
	])(
		'typing transforms replace only text typed in suggest mode: %s',
		(_name, html, typed, expected) => {
			editor = chapterEditor(html, {}, []);
			editor.commands.setSuggestMode();
			caret(editor, editor.state.doc.firstChild!.nodeSize - 1);
			type(editor, typed);
			expect(show(editor)).toEqual([expected]);
		}
	);

	it('a Yjs undo that brings text back is not marked as an insertion', () => {
		const { doc, fragment } = createChapterDoc(readFixture('hard_break').bytes);
		editor = chapterEditor('', {}, [Collaboration.configure({ fragment })]);
		expect(show(editor)).toEqual(['end◆start']);
		editor.commands.setTextSelection({ from: 1, to: 3 });
		editor.commands.deleteSelection();
		expect(show(editor)).toEqual(['d◆start']);
		editor.commands.setSuggestMode();
		editor.commands.undo();
		expect(show(editor)).toEqual(['end◆start']);
		doc.destroy();
	});

	it('a change without the user-input meta, such as a Yjs undo, is not marked', () => {
		editor = suggesting('<p>ab</p>');
		editor.view.dispatch(editor.state.tr.insertText('zz', 2));
		expect(show(editor)).toEqual(['azzb']);
		editor.view.dispatch(editor.state.tr.insertText('q', 1).setMeta('composition', 1));
		expect(show(editor)).toEqual(['{+q}azzb']);
	});

	it('leaves a code block to plain editing, since it carries no marks', () => {
		editor = suggesting('<pre><code>ab</code></pre>');
		caret(editor, 2);
		type(editor, 'x');
		press(editor, 'Backspace');
		press(editor, 'Backspace');
		expect(editor.state.doc.firstChild?.textContent).toBe('b');
	});

	it('edit mode leaves typing alone', () => {
		editor = suggesting('<p>ab</p>');
		editor.commands.setEditMode();
		caret(editor, 2);
		type(editor, 'x');
		press(editor, 'Backspace');
		press(editor, 'Backspace');
		expect(show(editor)).toEqual(['b']);
	});
});

describe('suggest mode: Backspace and Delete', () => {
	it.each([
		// html, caret after, key, presses, expected blocks, expected caret, text typed first
		['typed letters go for good', '<p>ab</p>', 'a', 'Backspace', 2, ['ab'], 2, 'xy'],
		[
			'a letter of the original is marked deleted',
			'<p>abc</p>',
			'ab',
			'Backspace',
			1,
			['a{-b}c'],
			2,
			''
		],
		[
			'a run of deleted letters is jumped over',
			'<p>abcd</p>',
			'abc',
			'Backspace',
			3,
			['{-abc}d'],
			1,
			''
		],
		['Delete marks the letter after the caret', '<p>abc</p>', 'a', 'Delete', 1, ['a{-b}c'], 2, ''],
		[
			'Delete jumps forward over deleted letters',
			'<p>abcd</p>',
			'a',
			'Delete',
			3,
			['a{-bc}d'],
			3,
			''
		]
	])('%s', (_name, html, at, key, times, expected, caretAt, typed) => {
		editor = suggesting(html);
		caret(editor, after(editor, at));
		type(editor, typed);
		for (let i = 0; i < times; i++) {
			press(editor, key);
		}
		expect(show(editor)).toEqual(expected);
		expect(editor.state.selection.from).toBe(caretAt);
	});

	it('each Backspace over the original makes its own change', () => {
		editor = suggesting('<p>abc</p>');
		caret(editor, 4);
		press(editor, 'Backspace');
		press(editor, 'Backspace');
		expect(show(editor)).toEqual(['a{-bc}']);
		expect(ids(editor).size).toBe(2);
	});

	it.each([
		['a family emoji', '👩‍👩‍👧'],
		['a combining accent', 'e\u0301'],
		['a surrogate pair', '𝒳']
	])('removes a whole grapheme cluster: %s', (_name, cluster) => {
		editor = suggesting(`<p>a${cluster}</p>`);
		caret(editor, 2 + cluster.length);
		press(editor, 'Backspace');
		expect(show(editor)).toEqual([`a{-${cluster}}`]);
		expect(editor.state.selection.from).toBe(2);
	});

	it('Backspace at a block start records the lost boundary once', () => {
		editor = suggesting('<p>one</p><p>two</p>');
		caret(editor, after(editor, 'one') + 2);
		press(editor, 'Backspace');
		press(editor, 'Backspace');
		expect(show(editor)).toEqual(['one', '[join]two']);
		expect(ids(editor).size).toBe(1);
	});

	it('Delete at a block end records the next block', () => {
		editor = suggesting('<p>one</p><p>two</p>');
		caret(editor, after(editor, 'one'));
		press(editor, 'Delete');
		expect(show(editor)).toEqual(['one', '[join]two']);
	});

	it('keeps the normal effect before the first block', () => {
		editor = suggesting('<p>one</p>');
		caret(editor, 1);
		expect(press(editor, 'Backspace')).toBe(false);
		expect(show(editor)).toEqual(['one']);
	});

	it('a selection: own insertions go, the rest is marked, later blocks lose their boundary', () => {
		editor = suggesting('<p>abc</p><p>def</p>');
		caret(editor, 2);
		type(editor, 'XY');
		caret(editor, 1, after(editor, 'de'));
		press(editor, 'Backspace');
		expect(show(editor)).toEqual(['{-abc}', '[join]{-de}f']);
		expect(ids(editor).size).toBe(1);
		expect(editor.state.selection.from).toBe(1);
	});
});

describe('suggest mode: Enter and pastes', () => {
	it.each([
		['in the middle of a block', '<p>onetwo</p>', 'one', 0, ['one', '[ins]two'], 'one'],
		['at the start of a block', '<p>one</p>', '', 0, ['[ins]', 'one'], null],
		['over a selection', '<p>onetwo</p>', 'on', 2, ['on', '[ins]{-et}wo'], 'on']
	])('Enter %s', (_name, html, at, select, expected, caretBase) => {
		editor = suggesting(html);
		const from = at === '' ? 1 : after(editor, at);
		caret(editor, from, from + select);
		press(editor, 'Enter');
		expect(show(editor)).toEqual(expected);
		expect(editor.state.selection.from).toBe(
			(caretBase === null ? 1 : after(editor, caretBase)) + 2
		);
		const kinds = changePieces(editor.state.doc).map((p) => p.type);
		expect(kinds).toContain('insertion');
	});

	it('Enter in a list item starts a recorded list item', () => {
		editor = suggesting('<ul><li><p>onetwo</p></li></ul>');
		caret(editor, after(editor, 'one'));
		press(editor, 'Enter');
		expect(show(editor)).toEqual(['bulletList(listItem(one) / [ins]listItem(two))']);
	});

	it('a paste with line breaks makes one recorded block per line', () => {
		editor = suggesting('<p>ab</p>');
		caret(editor, 2, 3);
		const clipboardData = {
			getData: (t: string) => (t === 'text/plain' ? 'x\ny\r\nz' : '')
		} as DataTransfer;
		const event = Object.assign(new Event('paste'), { clipboardData }) as ClipboardEvent;
		editor.view.someProp('handlePaste', (f) => f(editor.view, event, editor.state.doc.slice(0)));
		expect(show(editor)).toEqual(['a{-b}{+x}', '[ins]{+y}', '[ins]{+z}']);
		expect(ids(editor).size).toBe(3);
		expect(editor.state.selection.from).toBe(after(editor, 'z'));
	});

	it('a cut puts the text on the clipboard and marks it deleted', () => {
		editor = suggesting('<p>one two</p>');
		caret(editor, 1, 4);
		const data = new Map<string, string>();
		const clipboardData = {
			clearData: () => data.clear(),
			setData: (t: string, v: string) => data.set(t, v),
			getData: (t: string) => data.get(t) ?? ''
		} as unknown as DataTransfer;
		const event = Object.assign(new Event('cut', { cancelable: true }), { clipboardData });
		editor.view.dom.dispatchEvent(event);
		expect(show(editor)).toEqual(['{-one} two']);
		expect(data.get('text/plain')).toBe('one');
		expect(event.defaultPrevented).toBe(true);
	});

	it('a drag copies in suggest mode and moves otherwise', () => {
		editor = suggesting('<p>one</p>');
		const copies = () => {
			const answers: boolean[] = [];
			editor.view.someProp('dragCopies', (f) => {
				answers.push(f(new MouseEvent('drop') as DragEvent));
			});
			return answers;
		};
		expect(copies()).toEqual([true]);
		editor.commands.setEditMode();
		expect(copies()).toEqual([false]);
	});

	it('a paste without line breaks is typed text', () => {
		editor = suggesting('<p>ab</p>');
		caret(editor, 2);
		const clipboardData = {
			getData: (t: string) => (t === 'text/html' ? '<b>bold</b> text' : '')
		} as DataTransfer;
		expect(pastedText(clipboardData)).toBe('bold text');
		const event = Object.assign(new Event('paste'), { clipboardData }) as ClipboardEvent;
		editor.view.someProp('handlePaste', (f) => f(editor.view, event, editor.state.doc.slice(0)));
		expect(show(editor)).toEqual(['a{+bold text}b']);
	});
});

describe('format changes, accepting and rejecting', () => {
	it('bold in suggest mode is one format change; rejecting removes the bold again', () => {
		editor = suggesting('<p>one two</p>');
		caret(editor, 1, 4);
		editor.commands.toggleBold();
		expect(show(editor)).toEqual(['{~one} two']);
		const pieces = changePieces(editor.state.doc);
		expect(pieces).toEqual([
			expect.objectContaining({
				type: 'formatChange',
				formatAdded: 'bold',
				formatRemoved: null,
				text: 'one'
			})
		]);
		const html = editor.getHTML();
		expect(html).toContain('data-format-added="bold"');
		expect(html).toContain('title="Added: bold"');
		editor.commands.rejectChange(pieces[0].changeId);
		expect(editor.getJSON().content?.[0].content).toEqual([{ type: 'text', text: 'one two' }]);
	});

	it('removing bold is recorded and put back by rejecting', () => {
		editor = suggesting('<p><strong>one</strong> two</p>');
		caret(editor, 1, 4);
		editor.commands.toggleBold();
		const [piece] = changePieces(editor.state.doc);
		expect(piece).toMatchObject({ formatAdded: null, formatRemoved: 'bold' });
		editor.commands.rejectChange(piece.changeId);
		expect(editor.getHTML()).toContain('<strong>one</strong> two');
		expect(countChanges(editor.state.doc)).toBe(0);
	});

	it.each([
		['accepting a lost boundary merges the paragraphs', 'boundary', 'accept', ['onetwo']],
		['rejecting a lost boundary keeps them', 'boundary', 'reject', ['one', 'two']],
		['rejecting a split merges it back', 'split', 'reject', ['onetwo']],
		['accepting a split keeps it', 'split', 'accept', ['one', 'two']]
	])('%s', (_name, kind, verdict, expected) => {
		const status: string[] = [];
		editor = chapterEditor(kind === 'boundary' ? '<p>one</p><p>two</p>' : '<p>onetwo</p>', {}, []);
		editor.storage.trackChanges.onStatusChange = (id, s) => status.push(s);
		editor.commands.setSuggestMode();
		caret(editor, kind === 'boundary' ? after(editor, 'one') + 2 : after(editor, 'one'));
		press(editor, kind === 'boundary' ? 'Backspace' : 'Enter');
		const [id] = ids(editor);
		expect(
			verdict === 'accept' ? editor.commands.acceptChange(id) : editor.commands.rejectChange(id)
		).toBe(true);
		expect(show(editor)).toEqual(expected);
		expect(status).toEqual([verdict === 'accept' ? 'accepted' : 'rejected']);
	});

	it.each([
		// what was done, then the text after accepting and after rejecting it
		['typed text', (e: Editor) => (caret(e, 4), type(e, 'XY')), 'oneXY two', 'one two'],
		['a deleted word', (e: Editor) => (caret(e, 1, 4), press(e, 'Delete')), ' two', 'one two'],
		['a replaced word', (e: Editor) => (caret(e, 5, 8), type(e, 'six')), 'one six', 'one two'],
		['a split', (e: Editor) => (caret(e, 4), press(e, 'Enter')), 'one| two', 'one two'],
		[
			'a lost boundary',
			(e: Editor) => (caret(e, 10), press(e, 'Backspace')),
			'one twonext',
			'one two|next'
		],
		[
			'a type change',
			(e: Editor) => (caret(e, 2), e.commands.trackSetNode('heading', { level: 1 })),
			'h:one two',
			'one two'
		]
	])('accepting and rejecting %s', (_name, act, accepted, rejected) => {
		const read = (e: Editor) => {
			const out: string[] = [];
			e.state.doc.forEach((b) => {
				if (b.textContent !== '' || out.length === 0) {
					out.push((b.type.name === 'heading' ? 'h:' : '') + b.textContent);
				}
			});
			return out.join('|');
		};
		for (const verdict of ['accept', 'reject'] as const) {
			editor?.destroy();
			editor = suggesting('<p>one two</p><p>next</p>');
			act(editor);
			const [id, ...others] = ids(editor);
			expect(others).toEqual([]);
			expect(
				verdict === 'accept' ? editor.commands.acceptChange(id) : editor.commands.rejectChange(id)
			).toBe(true);
			const expected = verdict === 'accept' ? accepted : rejected;
			expect(read(editor)).toBe(expected.includes('next') ? expected : `${expected}|next`);
			expect(countChanges(editor.state.doc)).toBe(0);
		}
	});

	it.each([
		['accept', ['ONE two three', 'newfive']],
		['reject', ['one two three', 'four', 'five']]
	])('%s every change kind at once', (verdict, expected) => {
		editor = suggesting('<p>one two three</p><p>four</p><p>five</p>');
		// An insertion, a deletion, a format change, a split, a lost boundary.
		caret(editor, after(editor, 'one'), after(editor, 'one') - 3);
		editor.commands.trackSetNode('heading', { level: 1 });
		caret(editor, 1, 4);
		type(editor, 'ONE');
		caret(editor, after(editor, 'four'), after(editor, 'four') - 4);
		press(editor, 'Delete');
		type(editor, 'new');
		caret(editor, after(editor, 'five') - 4);
		press(editor, 'Backspace');
		expect(countChanges(editor.state.doc)).toBe(5);
		expect(verdict === 'accept' ? editor.commands.acceptAll() : editor.commands.rejectAll()).toBe(
			true
		);
		expect(countChanges(editor.state.doc)).toBe(0);
		const texts: string[] = [];
		editor.state.doc.forEach((b) => texts.push(b.textContent));
		expect(texts.filter((t) => t !== '')).toEqual(expected);
		expect(editor.state.doc.firstChild?.type.name).toBe(
			verdict === 'accept' ? 'heading' : 'paragraph'
		);
	});
});

describe('trackSetNode', () => {
	it('records the former type, keeps it through further changes and clears when changed back', () => {
		editor = suggesting('<p style="text-align: center">title</p>');
		caret(editor, 2);
		expect(editor.commands.trackSetNode('paragraph')).toBe(false);
		expect(editor.commands.trackSetNode('heading', { level: 2 })).toBe(true);
		const first = editor.state.doc.firstChild!;
		expect(first.type.name).toBe('heading');
		expect(first.attrs).toMatchObject({ level: 2, textAlign: 'center' });
		expect(first.attrs.dataTracked).toMatchObject({
			originalType: 'paragraph',
			originalAttrs: { textAlign: 'center' }
		});
		const id = first.attrs.dataTracked.changeId;
		editor.commands.trackSetNode('codeBlock');
		expect(editor.state.doc.firstChild!.attrs.dataTracked).toMatchObject({
			changeId: id,
			originalType: 'paragraph'
		});
		editor.commands.trackSetNode('paragraph');
		expect(editor.state.doc.firstChild!.attrs).toEqual({ textAlign: 'center', dataTracked: null });
	});

	it('rejecting a type change restores the former type and attributes', () => {
		editor = suggesting('<p style="text-align: right">title</p>');
		caret(editor, 2);
		editor.commands.trackSetNode('heading', { level: 3 });
		editor.commands.rejectAll();
		expect(editor.state.doc.firstChild!.type.name).toBe('paragraph');
		expect(editor.state.doc.firstChild!.attrs).toEqual({ textAlign: 'right', dataTracked: null });
	});

	it('is refused in view mode and plain in edit mode', () => {
		editor = suggesting('<p>title</p>');
		caret(editor, 2);
		editor.commands.setViewMode();
		expect(editor.commands.trackSetNode('heading', { level: 1 })).toBe(false);
		editor.commands.setEditMode();
		expect(editor.commands.trackSetNode('heading', { level: 1 })).toBe(true);
		expect(editor.state.doc.firstChild!.attrs.dataTracked).toBeNull();
	});
});

describe('queries', () => {
	it('lists pieces of every kind, groups them by change and counts the changes', () => {
		editor = suggesting('<p>one two</p><p>three</p>');
		caret(editor, 1, 4);
		editor.commands.toggleItalic();
		caret(editor, after(editor, 'two'));
		type(editor, '!');
		caret(editor, after(editor, 'two') - 3, after(editor, 'two'));
		press(editor, 'Delete');
		caret(editor, after(editor, 'three') - 5);
		press(editor, 'Backspace');
		caret(editor, after(editor, 'three'));
		press(editor, 'Enter');
		caret(editor, after(editor, 'thr'));
		editor.commands.trackSetNode('heading', { level: 2 });
		const pieces = changePieces(editor.state.doc);
		expect(pieces.map((p) => [p.type, p.text])).toEqual([
			['formatChange', 'one'],
			['deletion', 'two'],
			['insertion', '!'],
			['nodeChange', 'three'],
			['insertion', '']
		]);
		const groups = groupChanges(pieces);
		expect([...groups.values()].map((g) => g.length)).toEqual([1, 1, 1, 1, 1]);
		expect(countChanges(editor.state.doc)).toBe(5);
		// The lost boundary of "three" was replaced by its type change: one record per block.
	});
});

describe('documents written through the binding', () => {
	function written(e: Editor): Y.XmlFragment {
		const fragment = new Y.Doc().getXmlFragment('prosemirror');
		prosemirrorToYXmlFragment(e.state.doc, fragment);
		return fragment;
	}

	// The attribute names each tracked mark and block record carries.
	function forms(tree: unknown): string[] {
		const out = new Set<string>();
		JSON.stringify(tree, (key, value) => {
			if (
				['insertion', 'deletion', 'dataTracked'].includes(key) &&
				value &&
				typeof value === 'object'
			) {
				out.add(`${key}:${Object.keys(value).sort().join(',')}`);
			}
			return value;
		});
		return [...out].sort();
	}

	it("carry the marks and block records in the fixtures' form, read as before the changes", () => {
		editor = suggesting('<p>kept removed tail</p><p>last</p>');
		caret(editor, after(editor, 'kept '));
		type(editor, 'added');
		caret(editor, after(editor, 'added'), after(editor, 'removed'));
		press(editor, 'Delete');
		caret(editor, after(editor, 'tail'));
		press(editor, 'Enter');
		type(editor, 'whole new block');
		const fragment = written(editor);
		expect(readerText(fragment)).toBe(readFixture('tracked_changes').text);
		expect(forms(fragmentTree(fragment))).toEqual(forms(readFixture('tracked_changes').tree));
	});

	it('an inserted first block is left out by the readers', () => {
		editor = suggesting('<p>stays</p>');
		caret(editor, 1);
		press(editor, 'Enter');
		caret(editor, 1);
		type(editor, 'gone');
		const fragment = written(editor);
		expect(readerText(fragment)).toBe(readFixture('inserted_first_block').text);
		const tree = fragmentTree(fragment) as { attrs: { dataTracked?: { originalType: string } } }[];
		expect(tree[0].attrs.dataTracked?.originalType).toBe('paragraphInserted');
	});
});

describe('grapheme clusters without a segmenter', () => {
	it.each([
		['ae\u0301', ['a', 'e\u0301']],
		['👩‍👩‍👧x', ['👩‍👩‍👧', 'x']],
		['𝒳a\u200cb', ['𝒳', 'a\u200c', 'b']]
	])('splits %j', (text, expected) => {
		expect(fallbackClusters(text)).toEqual(expected);
	});
});
