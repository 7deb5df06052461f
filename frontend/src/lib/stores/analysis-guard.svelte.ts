// The home page's view of analyses running in analyse windows (see run-guard.ts): while one runs the
// page says so and offers no project to open, create or import.
import { ANALYSIS_RUN_ENDED, ANALYSIS_RUN_STARTED } from '$lib/library/analyse-run';
import { RunGuard } from '$lib/library/run-guard';
import { listen, windows } from '$lib/shell/bridge';

/** How often the open windows are checked while a run is recorded. */
const PRUNE_MS = 2000;

export class AnalysisGuardStore {
	running = $state(false);
	private readonly guard = new RunGuard((running) => {
		this.running = running;
	});
	private stops: (() => void)[] = [];
	private timer: ReturnType<typeof setInterval> | null = null;

	start(): void {
		for (const [event, on] of [
			[ANALYSIS_RUN_STARTED, (label: string) => this.guard.started(label)],
			[ANALYSIS_RUN_ENDED, (label: string) => this.guard.ended(label)]
		] as const) {
			listen(event, (e) => on(e.source))
				.then((stop) => this.stops.push(stop))
				.catch((err) => console.error('[home] listening failed:', err));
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

export const analysisGuard = new AnalysisGuardStore();
