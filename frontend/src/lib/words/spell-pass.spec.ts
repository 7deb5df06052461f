import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ChapterEditor } from '$lib/editor/pane';
import { EntityScan } from '$lib/entities/scan';
import type { EntityMatch } from '$lib/entities/marks';
import { shownSpellMarks } from '$lib/editor/spell-plugin';
import { decoratingPass } from './pass';
import { SpellPass } from './spell-pass';

// A chapter editor whose pass runs on stand-ins for the scanner and the spell checker. Each request
// waits in `pending` until the test answers it, so replies can come late or out of order.
interface Pending<T> {
	arg: unknown;
	resolve: (v: T) => void;
	reject: (e: unknown) => void;
}

const open: ChapterEditor[] = [];
let scans: Pending<EntityMatch[]>[];
let checks: Pending<string[]>[];

function request<T>(list: Pending<T>[], arg: unknown): Promise<T> {
	return new Promise<T>((resolve, reject) => list.push({ arg, resolve, reject }));
}

const prefs = { typewriterMode: false, disableSmartQuotes: true, disableAutoCapitalize: true };

/** The stored bytes of a chapter holding `html`. */
function bytesOf(html: string): Uint8Array {
	let bytes: (() => Uint8Array) | null = null;
	const ce = new ChapterEditor({
		element: document.createElement('div'),
		bytes: null,
		prefs,
		callbacks: { onchange: (b) => (bytes = b) },
		scroller: () => null
	});
	ce.editor.commands.setContent(html);
	const out = bytes!();
	ce.destroy();
	return out;
}

function setup(html: string, opts: { switched?: boolean } = {}) {
	const spell = new SpellPass((words) => request(checks, words));
	const scan = new EntityScan(
		(text) => request(scans, text),
		() => new Set()
	);
	const element = document.createElement('div');
	document.body.appendChild(element);
	const ce = new ChapterEditor({
		element,
		bytes: bytesOf(html),
		prefs,
		callbacks: {},
		scroller: () => null,
		scanHooks: decoratingPass(scan, spell),
		switched: opts.switched
	});
	open.push(ce);
	return { ce, spell };
}

// The marked words as the author sees them: none while the editor hides its stale marks.
const marked = (ce: ChapterEditor) => {
	const shown = shownSpellMarks(ce.editor.state).map((d) =>
		ce.editor.state.doc.textBetween(d.from, d.to)
	);
	const drawn = ce.editor.view.dom.classList.contains('spell-stale')
		? []
		: [...ce.editor.view.dom.querySelectorAll('.spell-error')].map((e) => e.textContent);
	expect(drawn).toEqual(shown);
	return shown;
};

/** Answers the last scan with the matches of `names` in the text it was sent. */
async function answerScan(names: string[] = []) {
	const s = scans.at(-1)!;
	const text = s.arg as string;
	s.resolve(
		names.map((n) => {
			const start = Array.from(text.slice(0, text.indexOf(n))).length;
			return {
				entity_id: 1,
				entity_name: n,
				entity_type: 'character',
				color: '#aa3300',
				start,
				end: start + n.length
			};
		})
	);
	await vi.advanceTimersByTimeAsync(0);
}

async function answerCheck(wrong: string[], which = checks.length - 1) {
	checks[which].resolve(wrong);
	await vi.advanceTimersByTimeAsync(0);
}

function caretAtEnd(ce: ChapterEditor) {
	ce.editor.commands.setTextSelection(ce.editor.state.doc.content.size - 1);
}

describe('the spell step of the editor pass', () => {
	beforeEach(() => {
		vi.useFakeTimers();
		scans = [];
		checks = [];
	});
	afterEach(() => {
		open.splice(0).forEach((e) => e.destroy());
		vi.useRealTimers();
	});

	it.each([
		['a first editor', false, 50],
		['an editor of another chapter', true, 100]
	])('%s scans after %s ms and spells 1,200 ms after the answer', async (_n, switched, first) => {
		const { ce } = setup('<p>Mara recieve teh</p>', { switched });
		caretAtEnd(ce);
		await vi.advanceTimersByTimeAsync(first - 1);
		expect(scans).toHaveLength(0);
		await vi.advanceTimersByTimeAsync(1);
		expect(scans).toHaveLength(1);
		await answerScan(['Mara']);
		await vi.advanceTimersByTimeAsync(1199);
		expect(checks).toHaveLength(0);
		await vi.advanceTimersByTimeAsync(1);
		expect(checks.map((c) => c.arg)).toEqual([['recieve', 'teh']]);
		await answerCheck(['recieve', 'teh']);
		// The caret stands at the end of "teh": that word waits for the caret to leave.
		expect(marked(ce)).toEqual(['recieve']);
	});

	it('keeps the marks on a selection change, drops them all on an edit, and spells again 400 ms + 1,200 ms later', async () => {
		const { ce } = setup('<p>The wrld is teh wrld.</p><p>Nothing else.</p>');
		ce.editor.commands.setTextSelection(1);
		await vi.advanceTimersByTimeAsync(50);
		await answerScan();
		await vi.advanceTimersByTimeAsync(1200);
		expect(checks[0].arg).toEqual(['The', 'wrld', 'is', 'teh', 'Nothing', 'else']);
		await answerCheck(['wrld', 'teh']);
		expect(marked(ce)).toEqual(['wrld', 'teh', 'wrld']);

		ce.editor.commands.setTextSelection(20);
		expect(marked(ce)).toEqual(['wrld', 'teh', 'wrld']);

		ce.editor.commands.insertContentAt(22, ' Zyx');
		expect(marked(ce)).toEqual([]);
		await vi.advanceTimersByTimeAsync(399);
		expect(scans).toHaveLength(1);
		await vi.advanceTimersByTimeAsync(1);
		await answerScan();
		ce.editor.commands.setTextSelection(1);
		await vi.advanceTimersByTimeAsync(1200);
		// Only the new word goes out; the cached verdicts come back at once.
		expect(checks.map((c) => c.arg)).toEqual([
			['The', 'wrld', 'is', 'teh', 'Nothing', 'else'],
			['Zyx']
		]);
		await answerCheck(['Zyx']);
		expect(marked(ce)).toEqual(['wrld', 'teh', 'wrld', 'Zyx']);
	});

	it('re-applies the marks of an unchanged text without asking, and after clearing asks for every word again', async () => {
		const { ce } = setup('<p>The wrld.</p>');
		ce.editor.commands.setTextSelection(1);
		await vi.advanceTimersByTimeAsync(50);
		await answerScan();
		await vi.advanceTimersByTimeAsync(1200);
		await answerCheck(['wrld']);
		// A bold "The" changes the document, not its text.
		ce.editor.commands.setTextSelection({ from: 1, to: 4 });
		ce.editor.commands.toggleBold();
		expect(marked(ce)).toEqual([]);
		await vi.advanceTimersByTimeAsync(400);
		await answerScan();
		await vi.advanceTimersByTimeAsync(1200);
		expect(checks).toHaveLength(1);
		expect(marked(ce)).toEqual(['wrld']);

		ce.clearSpellCache();
		ce.rescan();
		await answerScan();
		await vi.advanceTimersByTimeAsync(1200);
		expect(checks.map((c) => c.arg)).toEqual([
			['The', 'wrld'],
			['The', 'wrld']
		]);
		await answerCheck([]);
		expect(marked(ce)).toEqual([]);
	});

	it('drops a late answer but keeps its verdicts, and ignores verdicts asked for before a clearing', async () => {
		const { ce, spell } = setup('<p>Alpha wrld.</p>');
		ce.editor.commands.setTextSelection(1);
		await vi.advanceTimersByTimeAsync(50);
		await answerScan();
		await vi.advanceTimersByTimeAsync(1200);
		ce.editor.commands.insertContentAt(ce.editor.state.doc.content.size - 1, ' Beta');
		await answerCheck(['wrld']);
		expect(marked(ce)).toEqual([]);
		expect(spell.cache.get('wrld')).toBe(true);

		await vi.advanceTimersByTimeAsync(400);
		await answerScan();
		await vi.advanceTimersByTimeAsync(1200);
		expect(checks.at(-1)!.arg).toEqual(['Beta']);
		ce.clearSpellCache();
		await answerCheck(['Beta']);
		expect(spell.cache.size).toBe(0);
		expect(marked(ce)).toEqual([]);
	});

	it('drops a scan or spell answer for a closed editor', async () => {
		const { ce } = setup('<p>wrld</p>');
		await vi.advanceTimersByTimeAsync(50);
		await answerScan();
		await vi.advanceTimersByTimeAsync(1200);
		ce.destroy();
		await answerCheck(['wrld']);
		expect(checks).toHaveLength(1);
	});

	it('logs a failed check, marks nothing, and sends the words again at the next step', async () => {
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		const { ce } = setup('<p>Some wrld.</p>');
		ce.editor.commands.setTextSelection(1);
		await vi.advanceTimersByTimeAsync(50);
		await answerScan();
		await vi.advanceTimersByTimeAsync(1200);
		checks[0].reject('No project open');
		await vi.advanceTimersByTimeAsync(0);
		expect(error).toHaveBeenCalledWith('[spell] error:', 'No project open');
		expect(marked(ce)).toEqual([]);
		ce.rescan();
		await answerScan();
		await vi.advanceTimersByTimeAsync(1200);
		expect(checks.map((c) => c.arg)).toEqual([
			['Some', 'wrld'],
			['Some', 'wrld']
		]);
		await answerCheck(['wrld']);
		expect(marked(ce)).toEqual(['wrld']);
		error.mockRestore();
	});

	it('skips the spell step when the scan fails or the text is blank', async () => {
		const error = vi.spyOn(console, 'error').mockImplementation(() => {});
		const { ce } = setup('<p>wrld</p>');
		await vi.advanceTimersByTimeAsync(50);
		scans[0].reject('No project open');
		await vi.advanceTimersByTimeAsync(1200);
		expect(checks).toHaveLength(0);
		ce.editor.commands.setContent('<p>   </p>');
		await vi.advanceTimersByTimeAsync(2000);
		expect(scans).toHaveLength(1);
		expect(checks).toHaveLength(0);
		error.mockRestore();
	});
});
