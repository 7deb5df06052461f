// The chapter autosave: every change restarts one 500 ms timer, and when it fires the latest
// bytes of the chapter are saved and the writing reports run. A pending save can be flushed at
// once (switching chapters or books, leaving the page, closing the window); a flush saves only.
import { clearProjectTimeout, projectTimeout } from '$lib/api/project-scope';
export const AUTOSAVE_DELAY_MS = 500;

export interface Timers {
	setTimeout(fn: () => void, ms: number): unknown;
	clearTimeout(handle: unknown): void;
}

export const realTimers: Timers = {
	setTimeout: (fn, ms) => projectTimeout(fn, ms),
	clearTimeout: (h) => clearProjectTimeout(h as ReturnType<typeof setTimeout>)
};

/** The bytes of a change, or a function that encodes them when the save goes out. */
export type BytesSource = Uint8Array | (() => Uint8Array);

export interface AutosaveHooks {
	save(chapterId: number, bytes: Uint8Array): Promise<void>;
	/** Runs after the timer's save (the activity and typed-word reports). */
	afterSave(chapterId: number): Promise<void> | void;
}

export class Autosave {
	private timer: unknown = null;
	private chapterId: number | null = null;
	private bytes: BytesSource | null = null;
	private inFlight: Promise<void> = Promise.resolve();

	constructor(
		private readonly hooks: AutosaveHooks,
		private readonly timers: Timers = realTimers,
		private readonly delayMs = AUTOSAVE_DELAY_MS
	) {}

	/** The chapter whose save is pending, or null. */
	get pendingChapter(): number | null {
		return this.timer === null ? null : this.chapterId;
	}

	/** Records the latest bytes of a chapter and restarts the timer. */
	change(chapterId: number, bytes: BytesSource): void {
		if (this.timer !== null && this.chapterId !== chapterId) {
			// A change of another chapter never waits behind this one's timer.
			void this.flush();
		}
		this.chapterId = chapterId;
		this.bytes = bytes;
		if (this.timer !== null) {
			this.timers.clearTimeout(this.timer);
		}
		this.timer = this.timers.setTimeout(() => void this.fire(), this.delayMs);
	}

	private take(): { id: number; bytes: Uint8Array } | null {
		if (this.timer === null || this.chapterId === null || this.bytes === null) {
			return null;
		}
		this.timers.clearTimeout(this.timer);
		this.timer = null;
		const source = this.bytes;
		this.bytes = null;
		try {
			const t0 = performance.now();
			const bytes = typeof source === 'function' ? source() : source;
			// The part of a save that holds up typing, for the benchmarks.
			performance.measure('tlw-autosave-encode', { start: t0 });
			return { id: this.chapterId, bytes };
		} catch (err) {
			console.error('[editor] the chapter could not be encoded for saving:', err);
			return null;
		}
	}

	private async fire(): Promise<void> {
		const job = this.take();
		if (!job) {
			return;
		}
		await this.run(job);
		await this.hooks.afterSave(job.id);
	}

	private run(job: { id: number; bytes: Uint8Array }): Promise<void> {
		// Saves go out in order, one after another.
		const next = this.inFlight.then(() => {
			const t0 = performance.now();
			const sent = this.hooks.save(job.id, job.bytes);
			performance.measure('tlw-autosave-send', { start: t0 });
			return sent;
		});
		this.inFlight = next.catch(() => undefined);
		return next.catch(() => undefined);
	}

	/** Saves a pending change now (without the reports); resolves when every save sent has ended. */
	async flush(): Promise<void> {
		const job = this.take();
		if (job) {
			await this.run(job);
		} else {
			await this.inFlight;
		}
	}

	/** Drops a pending change without saving it. */
	cancel(): void {
		if (this.timer !== null) {
			this.timers.clearTimeout(this.timer);
		}
		this.timer = null;
		this.bytes = null;
	}
}
