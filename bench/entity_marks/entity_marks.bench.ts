// Timings of the entity marks and the State tab's state at the cursor, printed, never asserted.
// The scan goes through the real dispatcher: tlw-cmd runs as a child process with a project of 20
// entities and answers `scan_text` over a pipe, as the shell's bridge answers the page (the
// WebKit message hop is not in it). The editor runs in jsdom.
import { spawn, type ChildProcessWithoutNullStreams } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { afterAll, beforeAll, it } from 'vitest';
import * as Y from 'yjs';
import { prosemirrorJSONToYDoc } from '@tiptap/y-tiptap';
import { chapterSchema } from '$lib/editor/kit';
import { ChapterEditor } from '$lib/editor/pane';
import type { EntityMatch } from '$lib/entities/marks';
import { EntityScan } from '$lib/entities/scan';
import {
	orderValues,
	stateAt,
	timeSectionForPos,
	type LoadedMarker,
	type StateInputs
} from '$lib/entities/state';

const NAMES = [
	'Mara', 'Quill', 'Orla', 'Kestrel', 'Tamsin', 'Bram', 'Wren', 'Idris', 'Saskia', 'Hollin',
	'Pell', 'Ysolde', 'Corran', 'Nessa', 'Fitch', 'Ardal', 'Bryony', 'Teague', 'Lirien', 'Odo'
];
const WORDS = (
	'the rain had not stopped since morning and she walked along the harbour wall counting boats ' +
	'that would never sail again while gulls argued over nets'
).split(' ');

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

function stats(times: number[]): string {
	const sorted = [...times].sort((a, b) => a - b);
	const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
	return `median ${at(0.5).toFixed(3)} ms, p95 ${at(0.95).toFixed(3)} ms, worst ${sorted.at(-1)!.toFixed(3)} ms (n=${times.length})`;
}

const median = (times: number[]) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];

/** tlw-cmd as a child: one request per line, one answer per line, in order. */
class Dispatcher {
	private readonly child: ChildProcessWithoutNullStreams;
	private readonly waiting: ((line: string) => void)[] = [];

	constructor(bin: string) {
		this.child = spawn(bin, [], { stdio: 'pipe' });
		readline.createInterface({ input: this.child.stdout }).on('line', (line) => {
			this.waiting.shift()?.(line);
		});
	}

	async call<T>(cmd: string, args: object): Promise<T> {
		const line = await new Promise<string>((resolve) => {
			this.waiting.push(resolve);
			this.child.stdin.write(JSON.stringify({ cmd, args }) + '\n');
		});
		const answer = JSON.parse(line) as { ok?: T; err?: string };
		if (answer.err !== undefined) {
			throw new Error(`${cmd}: ${answer.err}`);
		}
		return answer.ok as T;
	}

	close(): void {
		this.child.stdin.end();
	}
}

/** A chapter of 200 paragraphs of 100 words; every tenth word is one of the names (2,000). */
function mentionChapter(): object {
	const random = rng(11);
	const content = [];
	let n = 0;
	for (let p = 0; p < 200; p++) {
		const words: string[] = [];
		for (let w = 0; w < 100; w++) {
			words.push(
				w % 10 === 4
					? NAMES[n++ % NAMES.length]
					: WORDS[Math.floor(random() * WORDS.length)]
			);
		}
		content.push({ type: 'paragraph', content: [{ type: 'text', text: words.join(' ') + '.' }] });
	}
	return { type: 'doc', content };
}

function bytesOf(json: object): Uint8Array {
	const doc = prosemirrorJSONToYDoc(chapterSchema(), json, 'prosemirror');
	const bytes = Y.encodeStateAsUpdate(doc);
	doc.destroy();
	return bytes;
}

const open: ChapterEditor[] = [];
function editorOn(bytes: Uint8Array): ChapterEditor {
	const element = document.createElement('div');
	document.body.append(element);
	const ce = new ChapterEditor({
		element,
		bytes,
		prefs: { typewriterMode: false, disableSmartQuotes: true, disableAutoCapitalize: true },
		callbacks: {},
		scroller: () => null
	});
	open.push(ce);
	return ce;
}

let dispatcher: Dispatcher;
let folder: string;
const viewed = new Set<number>();

beforeAll(async () => {
	const bin = process.env.TLW_CMD;
	if (!bin) {
		throw new Error('run through bench/entity_marks/run.sh (TLW_CMD names tlw-cmd)');
	}
	folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tlw-marks-bench-'));
	dispatcher = new Dispatcher(bin);
	await dispatcher.call('open_project', { filepath: path.join(folder, 'bench.tlw') });
	for (const [i, name] of NAMES.entries()) {
		const id = await dispatcher.call<number>('create_entity', {
			name,
			entityType: 'character',
			description: '',
			color: `#${(0x203040 + i * 0x050607).toString(16).slice(-6)}`
		});
		viewed.add(id);
	}
});

afterAll(() => {
	open.splice(0).forEach((e) => e.destroy());
	dispatcher?.close();
	fs.rmSync(folder, { recursive: true, force: true });
});

it('scan round trip with 2,000 mentions, and keystrokes with and without the marks', async () => {
	const bytes = bytesOf(mentionChapter());
	const marked = editorOn(bytes);
	let mentions = 0;
	const calls: number[] = [];
	const scan = new EntityScan(
		async (text) => {
			const start = performance.now();
			const matches = await dispatcher.call<EntityMatch[]>('scan_text', { text });
			calls.push(performance.now() - start);
			mentions = matches.length;
			return matches;
		},
		() => viewed
	);
	const words = marked.plainText().text.split(/\s+/).filter(Boolean).length;

	const rounds: number[] = [];
	for (let i = 0; i < 25; i++) {
		const start = performance.now();
		await scan.run(marked);
		rounds.push(performance.now() - start);
	}
	const drawn = marked.entityMarksIn(0, marked.editor.state.doc.content.size).length;
	console.log(`chapter: ${words} words, ${mentions} mentions found, ${drawn} marks drawn`);
	console.log(`scan round trip plus marks (target 100 ms): ${stats(rounds)}`);
	console.log(`  of which the scan_text call over the pipe: ${stats(calls)}`);
	console.log(
		`  of which the page's part (text, map, marks drawn): ${stats(rounds.map((r, i) => r - calls[i]))}`
	);

	// The same keystrokes at the same places, on the marked editor and on one without marks, one
	// after the other, so that both see the same load of the machine.
	const plain = editorOn(bytes);
	const random = rng(5);
	const withMarks: number[] = [];
	const without: number[] = [];
	const press = (ce: ChapterEditor, at: number) => {
		const view = ce.editor.view;
		const start = performance.now();
		view.dispatch(view.state.tr.insertText('a', at));
		return performance.now() - start;
	};
	for (let i = 0; i < 1200; i++) {
		const size = marked.editor.state.doc.content.size;
		const at = 2 + Math.floor(random() * (size - 4));
		const a = press(marked, at);
		const b = press(plain, at);
		if (i >= 200) {
			withMarks.push(a);
			without.push(b);
		}
	}
	console.log(`keystroke with ${drawn} marks: ${stats(withMarks)}`);
	console.log(`keystroke without marks: ${stats(without)}`);
	console.log(
		`median keystroke ratio with/without marks (target at most 1.2): ${(median(withMarks) / median(without)).toFixed(3)}`
	);
});

it('state at the cursor with 200 markers, 40 in the open chapter', () => {
	// The open chapter: 40 paragraphs of 100 words, a time break after every eighth, a marker in
	// each paragraph. The other 160 markers lie in 39 other chapters.
	const random = rng(3);
	const content: object[] = [];
	for (let p = 0; p < 40; p++) {
		const text = Array.from({ length: 100 }, () => WORDS[Math.floor(random() * WORDS.length)]).join(' ');
		const para = {
			type: 'paragraph',
			content: [
				{ type: 'text', text: text.slice(0, 200) },
				{ type: 'stateMarker', attrs: { stateId: p + 1, stateType: 'fact' } },
				{ type: 'text', text: text.slice(200) }
			]
		};
		content.push(p % 8 === 7 ? { type: 'timeBreak', attrs: { label: `Later ${p}` }, content: [para] } : para);
	}
	const ce = editorOn(bytesOf({ type: 'doc', content }));
	const chapters = Array.from({ length: 40 }, (_, i) => ({ id: i + 1, sort_order: i }));
	const open = 20;
	const keys = ['mood', 'place', 'health', 'rank', 'allegiance', 'hair', 'age', 'title'];
	const markers: LoadedMarker[] = [];
	for (let id = 1; id <= 200; id++) {
		const chapter = id <= 40 ? open : 1 + ((id * 7) % 39 >= open - 1 ? ((id * 7) % 39) + 1 : (id * 7) % 39);
		markers.push({
			id,
			chapter_id: chapter,
			values: [0, 1, 2].map((k) => ({
				id: id * 10 + k,
				value_type: 'fact',
				fact_key: keys[(id + k * 3) % keys.length],
				fact_value: `v${id}-${k}`,
				ref_entity_id: null,
				ref_entity_name: null,
				ref_active: true
			}))
		});
	}
	// A saved story order for half the sections: the rest fall back to the chapter order.
	const rows = chapters
		.filter((c) => c.id % 2 === 0)
		.flatMap((c) => [0, 1, 2].map((s) => ({ chapter_id: c.id, section_index: s, story_order: c.id * 3 + s })));
	const sections = new Map(markers.filter((m) => m.chapter_id !== open).map((m) => [m.id, m.id % 3]));
	const doc = () => ce.editor.state.doc;
	const times: number[] = [];
	const rnd = rng(9);
	let facts = 0;
	for (let i = 0; i < 300; i++) {
		const pos = 1 + Math.floor(rnd() * (doc().content.size - 2));
		const start = performance.now();
		// What the tab does on each recomputation: the live positions, then the fold.
		const inputs: StateInputs = {
			markers,
			livePositions: ce.getStateMarkerPositions(),
			markerSections: sections,
			chapters,
			order: orderValues(rows, chapters),
			sectionOf: (p) => timeSectionForPos(doc(), p),
			openChapterId: open
		};
		facts += stateAt(inputs, open, pos).facts.length;
		times.push(performance.now() - start);
	}
	console.log(`open chapter: ${ce.getStateMarkerPositions().size} live markers of 200 (${facts} facts folded)`);
	console.log(`state at cursor (target 5 ms): ${stats(times)}`);
});
