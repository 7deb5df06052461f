// Timings of the chapter editor's document model, printed, never asserted.
import fs from 'node:fs';
import path from 'node:path';
import { it } from 'vitest';
import { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import * as Y from 'yjs';
import { Collaboration } from '@tiptap/extension-collaboration';
import {
	absolutePositionToRelativePosition,
	initProseMirrorDoc,
	prosemirrorJSONToYDoc
} from '@tiptap/y-tiptap';
import { chapterExtensions, chapterSchema } from '$lib/editor/kit';
import { createChapterDoc, extractExcerptText, remapChapterMarkers } from '$lib/editor/chapter-doc';
import { changePieces, countChanges } from '$lib/editor/extensions/track-changes/pieces';
import { acceptChanges, rejectChanges } from '$lib/editor/extensions/track-changes/review';

const WORDS = (
	'the rain had not stopped since morning and Mara walked along the harbour wall counting boats ' +
	'that would never sail again while gulls argued over nets'
).split(' ');

// Seeded, so every run measures the same document.
function rng(seed: number) {
	let a = seed >>> 0;
	return () => {
		a = (a + 0x6d2b79f5) >>> 0;
		let t = a;
		t = Math.imul(t ^ (t >>> 15), t | 1);
		t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
		return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
	};
}

const author = (i: number) => ({
	changeId: `ch_1_${i}_bench0`,
	authorId: 'bench',
	authorName: 'Bench',
	authorColor: '#336699',
	timestamp: '2026-01-01T00:00:00.000Z'
});

/** A chapter of `words` words in paragraphs of about 100, with `changes` pending changes: text
 *  insertions, deletions, format changes and inserted blocks. */
function chapterJSON(words: number, changes: number) {
	const random = rng(42);
	const paragraphs = Math.ceil(words / 100);
	const content: unknown[] = [];
	let made = 0;
	for (let p = 0; p < paragraphs; p++) {
		const runs: unknown[] = [];
		for (let w = 0; w < 100; w++) {
			const text = WORDS[Math.floor(random() * WORDS.length)] + ' ';
			const wanted = made < changes && w % 17 === 5 && random() < 0.9;
			if (!wanted) {
				runs.push({ type: 'text', text });
				continue;
			}
			const kind = made % 3;
			const mark =
				kind === 0
					? { type: 'insertion', attrs: author(made) }
					: kind === 1
						? { type: 'deletion', attrs: author(made) }
						: { type: 'formatChange', attrs: { ...author(made), formatAdded: 'bold' } };
			runs.push({
				type: 'text',
				text,
				marks: kind === 2 ? [{ type: 'bold' }, mark] : [mark]
			});
			made++;
		}
		content.push({ type: 'paragraph', content: runs });
	}
	return { doc: { type: 'doc', content }, made };
}

function stats(times: number[]): string {
	const sorted = [...times].sort((a, b) => a - b);
	const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
	return `median ${at(0.5).toFixed(3)} ms, p95 ${at(0.95).toFixed(3)} ms, worst ${sorted.at(-1)!.toFixed(3)} ms (n=${times.length})`;
}

function time(fn: () => void): number {
	const start = performance.now();
	fn();
	return performance.now() - start;
}

/** An editor in suggest mode on the chapter; with `bound`, bound to a Yjs document as the pane's
 *  editor is, so that every transaction is also written into Yjs. */
function suggestingEditor(json: object, bound = false): Editor {
	const element = document.createElement('div');
	document.body.append(element);
	const editor = bound
		? new Editor({
				element,
				extensions: [
					...chapterExtensions(),
					Collaboration.configure({
						fragment: prosemirrorJSONToYDoc(chapterSchema(), json, 'prosemirror').getXmlFragment(
							'prosemirror'
						)
					})
				]
			})
		: new Editor({ element, extensions: chapterExtensions(), content: json });
	editor.commands.setTrackChangesAuthor({ id: 'me', name: 'Me', color: '#aa3344' });
	editor.commands.setSuggestMode();
	return editor;
}

it('suggest-mode typing, change queries, accept and reject', () => {
	const { doc, made } = chapterJSON(10_000, 500);
	const editor = suggestingEditor(doc, true);
	console.log(
		`chapter: ${editor.state.doc.textContent.split(/\s+/).filter(Boolean).length} words, ${countChanges(editor.state.doc)} pending changes (${made} made)`
	);

	const random = rng(7);
	const typing: number[] = [];
	const view = editor.view;
	for (let burst = 0; burst < 40; burst++) {
		// Put the caret somewhere in the text, then type a word there.
		const size = view.state.doc.content.size;
		const target = TextSelection.near(
			view.state.doc.resolve(1 + Math.floor(random() * (size - 2)))
		);
		view.dispatch(view.state.tr.setSelection(target));
		for (const ch of 'word ') {
			typing.push(
				time(() => {
					const { from, to } = view.state.selection;
					view.someProp('handleTextInput', (f) => f(view, from, to, ch, () => view.state.tr));
				})
			);
		}
	}
	console.log(`suggest-mode typed character (bound to Yjs): ${stats(typing)}`);

	const pieces: number[] = [];
	const counts: number[] = [];
	for (let i = 0; i < 30; i++) {
		pieces.push(time(() => changePieces(editor.state.doc)));
		counts.push(time(() => countChanges(editor.state.doc)));
	}
	console.log(`change pieces: ${stats(pieces)}`);
	console.log(`change count: ${stats(counts)}`);
	editor.destroy();

	for (const verdict of ['acceptAll', 'rejectAll'] as const) {
		const runs: number[] = [];
		const built: number[] = [];
		const applied: number[] = [];
		for (let i = 0; i < 3; i++) {
			const e = suggestingEditor(doc);
			const build = verdict === 'acceptAll' ? acceptChanges : rejectChanges;
			built.push(time(() => build(e.state, null)?.doc));
			applied.push(time(() => e.state.applyTransaction(build(e.state, null)!)));
			e.destroy();
			const bound = suggestingEditor(doc, true);
			runs.push(time(() => bound.commands[verdict]()));
			bound.destroy();
		}
		console.log(`${verdict} of ${made} changes, transaction built: ${stats(built)}`);
		console.log(`${verdict} of ${made} changes, built and applied to the state: ${stats(applied)}`);
		console.log(
			`${verdict} of ${made} changes, with the editor's update (bound to Yjs, jsdom DOM): ${stats(runs)}`
		);
	}
});

it('chapter-document functions on the largest manuscript chapter', () => {
	const dir = path.resolve(process.cwd(), '../tests/fixtures/ydoc/out/manuscript');
	const largest = fs
		.readdirSync(dir)
		.filter((f) => f.endsWith('.bin'))
		.map((f) => ({ f, size: fs.statSync(path.join(dir, f)).size }))
		.sort((a, b) => b.size - a.size)[0];
	const bytes = new Uint8Array(fs.readFileSync(path.join(dir, largest.f)));
	const { doc, fragment } = createChapterDoc(bytes);
	const schema = chapterSchema();
	const { doc: pm, mapping } = initProseMirrorDoc(fragment, schema);
	console.log(`${largest.f}: ${bytes.length} bytes, ${pm.textContent.split(/\s+/).length} words`);

	const pairs = Array.from({ length: 50 }, (_, i) => ({ old_id: i + 1, new_id: i + 1001 }));
	const remap: number[] = [];
	for (let i = 0; i < 10; i++) {
		remap.push(time(() => remapChapterMarkers(bytes, pairs, pairs)));
	}
	console.log(`remapChapterMarkers: ${stats(remap)}`);

	const anchor = (pos: number) =>
		Y.encodeRelativePosition(absolutePositionToRelativePosition(pos, fragment, mapping));
	const start = anchor(3);
	const end = anchor(pm.content.size - 3);
	const excerpt: number[] = [];
	let length = 0;
	for (let i = 0; i < 10; i++) {
		excerpt.push(time(() => (length = extractExcerptText(bytes, start, end)?.length ?? -1)));
	}
	console.log(`extractExcerptText (whole chapter, ${length} characters): ${stats(excerpt)}`);
	doc.destroy();
});
