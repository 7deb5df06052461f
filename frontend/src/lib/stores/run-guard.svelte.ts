// This window's view of the runs that hold the back end's single project (see run-guard.ts): the
// analyses of analyse windows and the creations of import windows. The home page offers no project
// to open, create or import while one goes on; an import window starts no creation. A page knows
// the runs that start while it is shown.
import { ANALYSIS_RUN_ENDED, ANALYSIS_RUN_STARTED } from '$lib/library/analyse-run';
import {
	CREATE_RUN_ENDED,
	CREATE_RUN_STARTED,
	HELD_MESSAGES,
	heldMessages,
	IMPORT_RUN_ENDED,
	IMPORT_RUN_STARTED,
	RunGuard,
	type RunKind
} from '$lib/library/run-guard';
import { currentLabel, emit, listen, windows } from '$lib/shell/bridge';
import { leaveProject } from '$lib/api/project-scope';

/** How often the open windows are checked while a run is recorded. */
const PRUNE_MS = 2000;
/** How long a creation waits to hear its own start back from the shell. */
const OWN_START_WAIT_MS = 10_000;

export const CREATE_NOT_TOLD_MESSAGE =
	'The other windows could not be told of the new project, so it was not created. Please try again.';

export class RunGuardStore {
	kinds = $state<RunKind[]>([]);
	running = $derived(this.kinds.length > 0);
	messages = $derived(heldMessages(this.kinds));
	// A window's own run does not hold its own page (the home page creating a project).
	private readonly guard = new RunGuard(() => {
		this.kinds = this.guard.kinds(currentLabel());
	});
	private stops: (() => void)[] = [];
	private ownStartWaiters: (() => void)[] = [];
	/** Resolves once the shell knows every listener of `start` (a claim hears its own start). */
	private listening: Promise<void> = Promise.resolve();
	private timer: ReturnType<typeof setInterval> | null = null;

	/** The kinds of the runs of other windows told before the run of `label`. */
	before(label: string): RunKind[] {
		return this.guard.before(label);
	}

	/** The kinds of run going on in windows other than `label`. */
	othersThan(label: string): RunKind[] {
		return this.guard.kinds(label);
	}

	// A run of another window is about to open another project in the back end: this window
	// leaves its own first, so that nothing it still had to write goes there.
	private othersStarted(label: string, kind: RunKind): void {
		this.guard.started(label, kind);
		if (label !== currentLabel()) {
			void leaveProject();
		} else {
			const waiters = this.ownStartWaiters;
			this.ownStartWaiters = [];
			waiters.forEach((w) => w());
		}
	}

	/**
	 * Claims the back end for a project creation of this window: refused (with the message of the
	 * run in the way) while a run of another window goes on, or when another window's run was told
	 * before this one's start, which every window hears in the same order, so that of two creations
	 * started in the same instant the second is refused. Resolves with null and the release, or
	 * with the refusal.
	 */
	async claimCreation(): Promise<{ refusal: string | null; release: () => Promise<void> }> {
		const label = currentLabel();
		const release = () => emit(CREATE_RUN_ENDED, {}).catch(() => {});
		const [running] = this.othersThan(label);
		if (running) {
			return { refusal: HELD_MESSAGES[running], release: async () => {} };
		}
		await this.listening;
		let timer: ReturnType<typeof setTimeout> | null = null;
		const heard = new Promise<boolean>((resolve) => {
			this.ownStartWaiters.push(() => resolve(true));
			timer = setTimeout(() => resolve(false), OWN_START_WAIT_MS);
		});
		await emit(CREATE_RUN_STARTED, {}).catch(() => {});
		const told = await heard;
		if (timer !== null) {
			clearTimeout(timer);
		}
		if (!told) {
			await release();
			return { refusal: CREATE_NOT_TOLD_MESSAGE, release: async () => {} };
		}
		const [first] = this.guard.before(label);
		if (first) {
			await release();
			return { refusal: HELD_MESSAGES[first], release: async () => {} };
		}
		return { refusal: null, release };
	}

	start(): void {
		const listening: Promise<void>[] = [];
		for (const [event, on] of [
			[ANALYSIS_RUN_STARTED, (label: string) => this.othersStarted(label, 'analysis')],
			[ANALYSIS_RUN_ENDED, (label: string) => this.guard.ended(label)],
			[IMPORT_RUN_STARTED, (label: string) => this.othersStarted(label, 'import')],
			[IMPORT_RUN_ENDED, (label: string) => this.guard.ended(label)],
			[CREATE_RUN_STARTED, (label: string) => this.othersStarted(label, 'create')],
			[CREATE_RUN_ENDED, (label: string) => this.guard.ended(label)]
		] as const) {
			listening.push(
				listen(event, (e) => on(e.source))
					.then((stop) => void this.stops.push(stop))
					.catch((err) => console.error('[runs] listening failed:', err))
			);
		}
		this.listening = Promise.all(listening).then(() => {});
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
