// When the decorating passes (the entity scan, the spelling check) run over the chapter: at
// start, 400 ms after the last change, and on request. The timer belongs to the editor and ends
// with it; it saves nothing, so leaving the project needs nothing from it.
import type { Lifetime } from './lifetime';

export const SCAN_DELAY_MS = 400;

export class ScanSchedule {
	/** Raised on every document change; a pass drops an answer asked for at an older one. */
	generation = 0;
	private cancel: (() => void) | null = null;

	constructor(
		private readonly life: Lifetime,
		private readonly scan: (() => void) | undefined
	) {}

	/** A document change: the passes run once the author has paused. */
	changed(): void {
		this.generation++;
		this.after(SCAN_DELAY_MS);
	}

	/** Runs the passes `ms` from now, replacing a run already waiting. */
	after(ms: number): void {
		if (!this.scan) {
			return;
		}
		this.cancel?.();
		this.cancel = this.life.later(() => {
			this.cancel = null;
			this.run();
		}, ms);
	}

	/** Runs the passes now. */
	run(): void {
		this.scan?.();
	}
}
