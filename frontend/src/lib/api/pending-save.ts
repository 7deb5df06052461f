// A pending save: the latest value of something the author changed, written once they have been
// quiet for a while. Each `schedule` replaces the waiting value and restarts the wait; `flush`
// writes the waiting value at once (switching away, leaving the page, closing the window); `cancel`
// drops it. A value belongs to the project that was open when it was scheduled: its write goes to
// that project or nowhere (project-scope.ts refuses it once the window has left), and when the
// window leaves the project the waiting value is written at once, before the next project opens.
//
// The writes of one pending save go out one after another, so an earlier value never lands after
// a later one. A write that fails (throws or rejects) is handed to `onError`; it never stops the
// writes after it.
import {
	clearProjectTimeout,
	currentProject,
	inProject,
	projectTimeout,
	type ProjectScope
} from './project-scope';

export interface PendingSaveOptions<T> {
	/** Milliseconds of quiet after the last `schedule` before the value is written. */
	delayMs: number;
	/** Writes a value; the commands it starts belong to the project the value was scheduled in. */
	write: (value: T) => Promise<unknown> | unknown;
	/** Told of every write that failed. */
	onError: (err: unknown) => void;
	/**
	 * The value is the application's (a preference), not the open project's: it is written
	 * whichever project is open, and leaving a project does not hurry it.
	 */
	appWide?: boolean;
	/** Runs after a write the wait started, not after a flush (follow-up work such as reports). */
	afterTimedWrite?: (value: T) => Promise<unknown> | unknown;
}

// `scope` undefined: an application-wide value, written in no particular project.
type Waiting<T> = { value: T; scope: ProjectScope | null | undefined };
type Scope = Waiting<unknown>['scope'];

export class PendingSave<T> {
	private timer: ReturnType<typeof setTimeout> | null = null;
	private waiting: Waiting<T> | null = null;
	// The last write sent while it runs, and its project: only writes of the same project queue.
	private last: { done: Promise<void>; scope: Scope } | null = null;

	constructor(private readonly o: PendingSaveOptions<T>) {}

	/** A value waits to be written. */
	get pending(): boolean {
		return this.waiting !== null;
	}

	/** The value waiting to be written, if any. */
	get value(): T | undefined {
		return this.waiting?.value;
	}

	/** Keeps `value` as the one to write and restarts the wait. */
	schedule(value: T): void {
		const appWide = this.o.appWide === true;
		this.waiting = { value, scope: appWide ? undefined : currentProject() };
		this.stopTimer();
		const fire = () => {
			this.timer = null;
			void this.fire();
		};
		this.timer = appWide ? setTimeout(fire, this.o.delayMs) : projectTimeout(fire, this.o.delayMs);
	}

	/** Writes the waiting value now; resolves once every write sent so far has ended. */
	async flush(): Promise<void> {
		const job = this.take();
		if (job) {
			await this.send(job);
		} else if (this.last && !this.left(this.last.scope)) {
			// A write of a project left may never answer (project-scope.ts): it is not waited for.
			await this.last.done;
		}
	}

	/** Drops the waiting value unwritten; a write already sent goes on. */
	cancel(): void {
		this.take();
	}

	// Whether `scope` is a project the window has left.
	private left(scope: Scope): boolean {
		return scope !== undefined && scope !== currentProject();
	}

	private stopTimer(): void {
		if (this.timer !== null) {
			// (clearProjectTimeout clears a plain timer too.)
			clearProjectTimeout(this.timer);
			this.timer = null;
		}
	}

	private take(): Waiting<T> | null {
		this.stopTimer();
		const job = this.waiting;
		this.waiting = null;
		return job;
	}

	private async fire(): Promise<void> {
		const job = this.take();
		if (!job) {
			return;
		}
		await this.send(job);
		const after = this.o.afterTimedWrite;
		if (after) {
			await this.guard(job.scope, () => after(job.value));
		}
	}

	private send(job: Waiting<T>): Promise<void> {
		if (this.left(job.scope)) {
			// Scheduled in a project the window has left: the command layer refuses the write and
			// tells the author; its promise never settles, so nothing waits for it.
			void this.guard(job.scope, () => this.o.write(job.value));
			return Promise.resolve();
		}
		const before = this.last && this.last.scope === job.scope ? this.last.done : null;
		const done = before
			? before.then(() => this.guard(job.scope, () => this.o.write(job.value)))
			: this.guard(job.scope, () => this.o.write(job.value));
		const last = { done, scope: job.scope };
		this.last = last;
		// Once it has ended, the next write goes out at once (a flush then writes synchronously).
		void done.then(() => {
			if (this.last === last) {
				this.last = null;
			}
		});
		return done;
	}

	// Runs `fn` in the project `scope`; a failure goes to `onError`, never further.
	private async guard(scope: Scope, fn: () => Promise<unknown> | unknown) {
		try {
			await (scope === undefined ? fn() : inProject(scope, fn));
		} catch (err) {
			this.o.onError(err);
		}
	}
}

/** One pending save per key (a field, a chapter), each with its own wait. */
export class PendingSaves<K, T> {
	private readonly saves = new Map<K, PendingSave<T>>();

	constructor(
		private readonly o: {
			delayMs: number;
			write: (key: K, value: T) => Promise<unknown> | unknown;
			onError: (err: unknown, key: K) => void;
		}
	) {}

	/** Keeps `value` as the one to write for `key` and restarts that key's wait. */
	schedule(key: K, value: T): void {
		let save = this.saves.get(key);
		if (!save) {
			save = new PendingSave<T>({
				delayMs: this.o.delayMs,
				write: (v) => this.o.write(key, v),
				onError: (err) => this.o.onError(err, key)
			});
			this.saves.set(key, save);
		}
		save.schedule(value);
	}

	/** The keys whose value waits to be written. */
	get pendingKeys(): K[] {
		return [...this.saves].filter(([, s]) => s.pending).map(([k]) => k);
	}

	/** Writes every waiting value now; resolves once every write sent so far has ended. */
	async flush(): Promise<void> {
		await Promise.all([...this.saves.values()].map((s) => s.flush()));
	}

	/** Drops every waiting value unwritten. */
	cancel(): void {
		for (const s of this.saves.values()) {
			s.cancel();
		}
	}
}
