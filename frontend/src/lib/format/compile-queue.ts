// Keeps one compile running and at most one waiting. A trigger during a compile only marks that
// another is wanted; however many arrive, one more compile runs after the current one, and only
// the answer of a compile with nothing waiting behind it is delivered, so the last trigger wins
// and a burst of edits never piles up compiles of seconds each.

export type CompileOutcome<T> = { ok: true; value: T } | { ok: false; error: unknown };

export class CompileQueue<T> {
	private running = false;
	private pending = false;

	constructor(
		private readonly compile: () => Promise<T>,
		private readonly deliver: (outcome: CompileOutcome<T>) => void
	) {}

	get busy(): boolean {
		return this.running;
	}

	get waiting(): boolean {
		return this.pending;
	}

	/** Starts a compile, or marks one to run when the current compile ends. */
	trigger(): void {
		if (this.running) {
			this.pending = true;
			return;
		}
		void this.run();
	}

	private async run(): Promise<void> {
		this.running = true;
		for (;;) {
			this.pending = false;
			let outcome: CompileOutcome<T>;
			try {
				outcome = { ok: true, value: await this.compile() };
			} catch (error) {
				outcome = { ok: false, error };
			}
			if (!this.pending) {
				this.running = false;
				this.deliver(outcome);
				return;
			}
		}
	}
}
