// The editor's dialogue highlighting: the open chapter's plain text goes to the back end's dialogue
// finder and each range it answers is drawn with its quotation marks and its inside marked. The
// ranges count characters (scalar values), the units of the plain text's position map, so a quote
// after an emoji is marked in place. While on, a change of the text recomputes the marks once the
// typing has paused.
import type { PlainText } from '$lib/editor/plain-text';
import { editorRange } from '$lib/editor/plain-text';

export const DIALOGUE_DELAY_MS = 300;

export interface DialogueSpan {
	char_start: number;
	char_end: number;
}

export interface Mark {
	from: number;
	to: number;
	className: string;
}

/** The marks of `ranges` over `plain`: first and last character "debug-highlight-quote", those
 *  between "debug-highlight-inner"; a range reaching beyond the text is skipped. */
export function dialogueMarks(plain: PlainText, ranges: readonly DialogueSpan[]): Mark[] {
	const length = plain.map.length;
	const marks: Mark[] = [];
	for (const { char_start: start, char_end: end } of ranges) {
		if (start < 0 || end <= start || start >= length || end - 1 >= length) {
			continue;
		}
		const push = (s: number, e: number, className: string) => {
			const r = editorRange(plain, s, e);
			if (r) {
				marks.push({ ...r, className });
			}
		};
		push(start, start + 1, 'debug-highlight-quote');
		if (end - start > 2) {
			push(start + 1, end - 1, 'debug-highlight-inner');
		}
		if (end - start > 1) {
			push(end - 1, end, 'debug-highlight-quote');
		}
	}
	return marks;
}

export interface DialogueEditor {
	plainText(): PlainText;
	setDebugDecorations(marks: Mark[]): void;
}

export interface DialogueDeps {
	editor: () => DialogueEditor | null;
	find: (text: string) => Promise<DialogueSpan[]>;
	setTimer?: (fn: () => void, ms: number) => unknown;
	clearTimer?: (handle: unknown) => void;
}

/** The toggle and its debounced recompute; `on` is read by the panel. */
export class DialogueHighlight {
	on = false;
	#timer: unknown = null;
	#run = 0;

	constructor(private readonly deps: DialogueDeps) {}

	/** Switches on (marking the open chapter) or off (removing every mark); nothing without an editor. */
	async toggle(): Promise<boolean> {
		const editor = this.deps.editor();
		if (!editor) {
			return this.on;
		}
		if (this.on) {
			this.off();
			return false;
		}
		this.on = true;
		await this.recompute();
		return true;
	}

	off(): void {
		this.on = false;
		this.#cancel();
		this.#run++;
		this.deps.editor()?.setDebugDecorations([]);
	}

	/** The open chapter's text changed: recompute once it has rested for the delay. */
	changed(): void {
		if (!this.on) {
			return;
		}
		this.#cancel();
		const set = this.deps.setTimer ?? ((fn, ms) => setTimeout(fn, ms));
		this.#timer = set(() => {
			this.#timer = null;
			void this.recompute();
		}, DIALOGUE_DELAY_MS);
	}

	async recompute(): Promise<void> {
		const editor = this.deps.editor();
		if (!this.on || !editor) {
			return;
		}
		const run = ++this.#run;
		const plain = editor.plainText();
		let ranges: DialogueSpan[];
		try {
			ranges = await this.deps.find(plain.text);
		} catch (err) {
			console.error('Dialogue detection failed:', err);
			ranges = [];
		}
		// A later run or a switch-off wins; the text may have changed meanwhile, so map onto the text sent.
		if (run === this.#run && this.on) {
			this.deps.editor()?.setDebugDecorations(dialogueMarks(plain, ranges));
		}
	}

	#cancel(): void {
		if (this.#timer !== null) {
			(this.deps.clearTimer ?? ((h) => clearTimeout(h as ReturnType<typeof setTimeout>)))(
				this.#timer
			);
			this.#timer = null;
		}
	}
}
