// The chapter autosave: every change restarts one 500 ms timer, and when it fires the latest
// bytes of the chapter are saved and the writing reports run. A pending save can be flushed at
// once (switching chapters or books, leaving the page, closing the window); a flush saves only.
import { PendingSave } from '$lib/api/pending-save';
export const AUTOSAVE_DELAY_MS = 500;

/** The bytes of a change, or a function that encodes them when the save goes out. */
export type BytesSource = Uint8Array | (() => Uint8Array);

export interface AutosaveHooks {
	save(chapterId: number, bytes: Uint8Array): Promise<unknown>;
	/** Told when a save failed (logged when not given). */
	failed?(err: unknown): void;
	/** Runs after the timer's save (the activity and typed-word reports). */
	afterSave(chapterId: number): Promise<void> | void;
}

type Change = { chapterId: number; bytes: BytesSource };

export class Autosave {
	private readonly saves: PendingSave<Change>;

	constructor(
		private readonly hooks: AutosaveHooks,
		delayMs = AUTOSAVE_DELAY_MS
	) {
		this.saves = new PendingSave<Change>({
			delayMs,
			write: (change) => this.save(change),
			onError: (err) =>
				hooks.failed
					? hooks.failed(err)
					: console.error('[editor] saving the chapter failed:', err),
			afterTimedWrite: (change) => hooks.afterSave(change.chapterId)
		});
	}

	/** The chapter whose save is pending, or null. */
	get pendingChapter(): number | null {
		return this.saves.value?.chapterId ?? null;
	}

	/** Records the latest bytes of a chapter and restarts the timer. */
	change(chapterId: number, bytes: BytesSource): void {
		const pending = this.pendingChapter;
		if (pending !== null && pending !== chapterId) {
			// A change of another chapter never waits behind this one's timer.
			void this.saves.flush();
		}
		this.saves.schedule({ chapterId, bytes });
	}

	private save(change: Change): Promise<unknown> | undefined {
		let bytes: Uint8Array;
		try {
			const t0 = performance.now();
			bytes = typeof change.bytes === 'function' ? change.bytes() : change.bytes;
			// The part of a save that holds up typing, for the benchmarks.
			performance.measure('tlw-autosave-encode', { start: t0 });
		} catch (err) {
			console.error('[editor] the chapter could not be encoded for saving:', err);
			return undefined;
		}
		const t0 = performance.now();
		const sent = this.hooks.save(change.chapterId, bytes);
		performance.measure('tlw-autosave-send', { start: t0 });
		return sent;
	}

	/** Saves a pending change now (without the reports); resolves when every save sent has ended. */
	flush(): Promise<void> {
		return this.saves.flush();
	}

	/** Drops a pending change without saving it. */
	cancel(): void {
		this.saves.cancel();
	}
}
