// This window's view of the runs that hold the back end's single project (see run-guard.ts): the
// analyses of analyse windows and the creations of import windows. The home page offers no project
// to open, create or import while one goes on; an import window starts no creation. A page knows
// the runs that start while it is shown.
import { ANALYSIS_RUN_ENDED, ANALYSIS_RUN_STARTED } from '$lib/library/analyse-run';
import {
	heldMessages,
	IMPORT_RUN_ENDED,
	IMPORT_RUN_STARTED,
	RunGuard,
	type RunKind
} from '$lib/library/run-guard';
import { listen, windows } from '$lib/shell/bridge';

/** How often the open windows are checked while a run is recorded. */
const PRUNE_MS = 2000;

export class RunGuardStore {
	kinds = $state<RunKind[]>([]);
	running = $derived(this.kinds.length > 0);
	messages = $derived(heldMessages(this.kinds));
	private readonly guard = new RunGuard((kinds) => {
		this.kinds = kinds;
	});
	private stops: (() => void)[] = [];
	private timer: ReturnType<typeof setInterval> | null = null;

	/** The kinds of run going on in windows other than `label`. */
	othersThan(label: string): RunKind[] {
		return this.guard.kinds(label);
	}

	start(): void {
		for (const [event, on] of [
			[ANALYSIS_RUN_STARTED, (label: string) => this.guard.started(label, 'analysis')],
			[ANALYSIS_RUN_ENDED, (label: string) => this.guard.ended(label)],
			[IMPORT_RUN_STARTED, (label: string) => this.guard.started(label, 'import')],
			[IMPORT_RUN_ENDED, (label: string) => this.guard.ended(label)]
		] as const) {
			listen(event, (e) => on(e.source))
				.then((stop) => this.stops.push(stop))
				.catch((err) => console.error('[runs] listening failed:', err));
		}
		this.timer = setInterval(() => {
			if (this.guard.running) {
				windows
					.labels()
					.then((labels) => this.guard.prune(labels))
					.catch(() => {});
			}
		}, PRUNE_MS);
	}

	stop(): void {
		this.stops.forEach((stop) => stop());
		this.stops = [];
		if (this.timer !== null) {
			clearInterval(this.timer);
			this.timer = null;
		}
	}
}

export const runGuard = new RunGuardStore();
