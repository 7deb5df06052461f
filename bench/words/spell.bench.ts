// Timings of the editor's spell step and of typing under spell marks, printed, never asserted.
import { it } from 'vitest';
import { ChapterEditor } from '$lib/editor/pane';
import { plainTextWithMap } from '$lib/editor/plain-text';
import { SpellPass } from '$lib/words/spell-pass';
import { collectOccurrences } from '$lib/words/spell';

const WORDS = (
	'the rain had not stoped since morning and Mara walked along the harbour wall countng boats ' +
	'that would nevr sail again while gulls argued over nets recieve teh wrld'
).split(' ');

const stats = (xs: number[]) => {
	const s = [...xs].sort((a, b) => a - b);
	const median = s[Math.floor(s.length / 2)];
	return `median ${median.toFixed(2)} ms, worst ${s[s.length - 1].toFixed(2)} ms (n=${s.length})`;
};

// Seeded, so every run measures the same chapter.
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

/** A chapter of `words` words in paragraphs of 100, as HTML. */
function chapterHTML(words: number): string {
	const random = rng(7);
	const paras: string[] = [];
	for (let p = 0; p < words / 100; p++) {
		const w: string[] = [];
		for (let i = 0; i < 100; i++) {
			w.push(WORDS[Math.floor(random() * WORDS.length)]);
		}
		paras.push(`<p>${w.join(' ')}.</p>`);
	}
	return paras.join('');
}

function editorWith(words: number): ChapterEditor {
	const element = document.createElement('div');
	document.body.appendChild(element);
	const ce = new ChapterEditor({
		element,
		bytes: null,
		prefs: { typewriterMode: false, disableSmartQuotes: true, disableAutoCapitalize: true },
		callbacks: {},
		scroller: () => null
	});
	ce.editor.commands.setContent(chapterHTML(words));
	ce.editor.commands.setTextSelection(1);
	return ce;
}

const WRONG = new Set(['stoped', 'countng', 'nevr', 'recieve', 'teh', 'wrld']);

/** A spell pass whose cache holds every word of the chapter. */
async function warmPass(ce: ChapterEditor) {
	const pass = new SpellPass(async (words) => words.filter((w) => WRONG.has(w)));
	const plain = plainTextWithMap(ce.editor.state.doc);
	await pass.step(ce, ce.scanGeneration, plain, []);
	return pass;
}

it('the spell step over a chapter whose words are all cached', async () => {
	for (const words of [5000, 20000]) {
		const ce = editorWith(words);
		const pass = await warmPass(ce);
		const times: number[] = [];
		const collect: number[] = [];
		for (let r = 0; r < 20; r++) {
			const plain = plainTextWithMap(ce.editor.state.doc);
			// A new text each round (the last tested text is forgotten), all of it cached.
			pass['lastText'] = '';
			const t0 = performance.now();
			await pass.step(ce, ce.scanGeneration, plain, []);
			times.push(performance.now() - t0);
			const t1 = performance.now();
			collectOccurrences(ce.editor.state.doc, plain, []);
			collect.push(performance.now() - t1);
		}
		const marks = ce.editor.view.dom.querySelectorAll('.spell-error').length;
		console.log(`${words} words, ${marks} marks: spell step (occurrences and marks) ${stats(times)}`);
		console.log(`${words} words: collecting the occurrences alone ${stats(collect)}`);
		ce.destroy();
	}
});

it('keystroke transactions with 3,000 spell marks showing', async () => {
	const ce = editorWith(20000);
	const pass = await warmPass(ce);
	const plain = plainTextWithMap(ce.editor.state.doc);
	pass['lastText'] = '';
	await pass.step(ce, ce.scanGeneration, plain, []);
	const all = ce.editor.view.dom.querySelectorAll('.spell-error').length;
	const times: number[] = [];
	const marksBefore: number[] = [];
	for (let k = 0; k < 60; k++) {
		// The marks of the text as it is now, 3,000 of them, then one typed character.
		const now = plainTextWithMap(ce.editor.state.doc);
		const occ = collectOccurrences(ce.editor.state.doc, now, []).filter((o) => WRONG.has(o.word));
		const shown = occ.slice(0, 3000);
		ce.setSpellMarks(
			shown.map((o) => ({ from: now.map[o.start], to: now.map[o.end - 1] + 1, word: o.word }))
		);
		marksBefore.push(ce.editor.view.dom.querySelectorAll('.spell-error').length);
		const at = 2 + k;
		const t0 = performance.now();
		ce.editor.view.dispatch(ce.editor.state.tr.insertText('x', at));
		times.push(performance.now() - t0);
	}
	console.log(
		`typing with ${Math.min(...marksBefore)} marks showing (of ${all} in the chapter): keystroke transaction ${stats(times)}`
	);
	// The same keystrokes with no marks showing, for comparison.
	const bare: number[] = [];
	for (let k = 0; k < 60; k++) {
		const t0 = performance.now();
		ce.editor.view.dispatch(ce.editor.state.tr.insertText('x', 2 + k));
		bare.push(performance.now() - t0);
	}
	console.log(`typing with no marks showing: keystroke transaction ${stats(bare)}`);
	ce.destroy();
});
