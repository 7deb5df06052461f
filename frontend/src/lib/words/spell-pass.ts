// The spell step of the editor's decorating pass: 1,200 ms after an entity scan answers, the words
// of the chapter the cache does not know go to the spell checker in one request, and the misspelt
// ones are marked. The cache and the occurrences are keyed by the word as written, since the
// checker accepts "NASA" or "O'Brien" only as written. An answer that comes back after a later
// edit still fills the cache but draws nothing; an unchanged text only draws its marks again.
import type { Node as PMNode } from '@tiptap/pm/model';
import type { PlainText } from '$lib/editor/plain-text';
import {
	collectOccurrences,
	spellMarks,
	uncachedWords,
	type Occurrence,
	type Span,
	type SpellMark
} from './spell';

export const SPELL_DELAY_MS = 1200;

/** What the spell step needs of the chapter editor. */
export interface SpellTarget {
	readonly scanGeneration: number;
	readonly closed: boolean;
	/** The live document. */
	spellDoc(): PMNode;
	/** The caret's position, or null while a range is selected. */
	caret(): number | null;
	setSpellMarks(marks: SpellMark[]): void;
}

export interface Timers {
	set(fn: () => void, ms: number): unknown;
	clear(handle: unknown): void;
}

const realTimers: Timers = {
	set: (fn, ms) => setTimeout(fn, ms),
	clear: (h) => clearTimeout(h as ReturnType<typeof setTimeout>)
};

export class SpellPass {
	/** Written word → true when misspelt. */
	readonly cache = new Map<string, boolean>();
	private lastText = '';
	/** The misspelt occurrences of the last tested text. */
	private current: Occurrence[] = [];
	private timer: unknown = null;
	/** Raised by every clearing: verdicts asked for before it are not stored after it. */
	private epoch = 0;

	constructor(
		private readonly check: (words: string[]) => Promise<string[]>,
		private readonly timers: Timers = realTimers
	) {}

	/** Forgets every verdict and the last tested text (a new chapter, a word declared good). */
	clear(): void {
		this.epoch++;
		this.cache.clear();
		this.lastText = '';
		this.current = [];
	}

	/** An entity scan answered: the spell step follows 1,200 ms later unless the text changes. */
	scanned(target: SpellTarget, generation: number, plain: PlainText, matches: readonly Span[]) {
		if (this.timer !== null) {
			this.timers.clear(this.timer);
		}
		this.timer = this.timers.set(() => {
			this.timer = null;
			if (!target.closed && target.scanGeneration === generation) {
				void this.step(target, generation, plain, matches);
			}
		}, SPELL_DELAY_MS);
	}

	/** Tests the words of `plain` and marks the misspelt ones. */
	async step(
		target: SpellTarget,
		generation: number,
		plain: PlainText,
		matches: readonly Span[]
	): Promise<void> {
		if (plain.text !== this.lastText) {
			this.lastText = plain.text;
			const occurrences = collectOccurrences(target.spellDoc(), plain, matches);
			const words = uncachedWords(occurrences, this.cache);
			if (words.length > 0) {
				const epoch = this.epoch;
				let wrong: string[];
				try {
					wrong = await this.check(words);
				} catch (err) {
					console.error('[spell] error:', err);
					// Nothing was learnt: the same text is collected and sent again next time.
					if (epoch === this.epoch && this.lastText === plain.text) {
						this.lastText = '';
					}
					return;
				}
				// A word declared good meanwhile cleared the cache: these verdicts may be out of date.
				if (epoch !== this.epoch) {
					return;
				}
				const bad = new Set(wrong);
				for (const w of words) {
					this.cache.set(w, bad.has(w));
				}
				if (this.lastText !== plain.text) {
					return;
				}
			}
			this.current = occurrences.filter((o) => this.cache.get(o.word) === true);
		}
		if (!target.closed && target.scanGeneration === generation) {
			target.setSpellMarks(spellMarks(this.current, plain, matches, target.caret()));
		}
	}
}
