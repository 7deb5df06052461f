// Per-chapter delayed saves: each change restarts that chapter's 400 ms timer and the save runs
// when it runs out. A save can also run at once (leaving the target field) without stopping the
// timer, which then saves again. Timers still running when the page is left are not cancelled;
// `flush` runs every pending one at once, for the window's close.
import { PendingSaves } from '$lib/api/pending-save';

export const OUTLINE_SAVE_DELAY_MS = 400;

export class DelayedSaves {
	private readonly timed: PendingSaves<number, void>;
	private running = 0;
	private idleWaiters: (() => void)[] = [];

	constructor(
		private readonly save: (id: number) => Promise<void>,
		delay = OUTLINE_SAVE_DELAY_MS
	) {
		this.timed = new PendingSaves<number, void>({
			delayMs: delay,
			write: (id) => this.run(id),
			onError: (err) => console.warn('[outline] save failed:', err)
		});
	}

	/** Restarts the chapter's timer. */
	schedule(id: number): void {
		this.timed.schedule(id, undefined);
	}

	/** Saves the chapter now; a running timer keeps running. */
	now(id: number): Promise<void> {
		return this.run(id);
	}

	/** Timers not yet run out. */
	get pending(): number {
		return this.timed.pendingKeys.length;
	}

	/** Runs every pending save at once and waits for them. */
	flush(): Promise<void> {
		return this.timed.flush();
	}

	/** Resolves once no timer runs and no save is on its way. */
	whenIdle(): Promise<void> {
		return new Promise((resolve) => {
			this.idleWaiters.push(resolve);
			this.settle();
		});
	}

	private async run(id: number): Promise<void> {
		this.running += 1;
		try {
			await this.save(id);
		} finally {
			this.running -= 1;
			this.settle();
		}
	}

	private settle(): void {
		if (this.pending === 0 && this.running === 0) {
			const waiters = this.idleWaiters;
			this.idleWaiters = [];
			for (const w of waiters) {
				w();
			}
		}
	}
}
