// Which windows are running something that holds the back end's single project right now, as
// their start and end events tell: an analyse window's analysis (it opens the manuscript and
// finally closes it) or an import window's creation of a new project (it opens the new file and
// writes its chapters). While any run goes on no other project may be opened, created or imported,
// or the run's remaining steps would go to that project. A window closed mid-run sends no end: the
// labels that no longer name a window are dropped (`prune`).
export type RunKind = 'analysis' | 'import' | 'create';

/** Sent to every window when an import window begins creating its project, and when it is done. */
export const IMPORT_RUN_STARTED = 'import-run-started';
export const IMPORT_RUN_ENDED = 'import-run-ended';
/** Sent to every window when the home page begins creating a project, and when it is done. */
export const CREATE_RUN_STARTED = 'create-run-started';
export const CREATE_RUN_ENDED = 'create-run-ended';

/** What a held page says while runs of a kind go on. */
export const HELD_MESSAGES: Record<RunKind, string> = {
	analysis: 'An analysis is running. Projects can be opened again when it has finished.',
	import: 'A project is being imported. Projects can be opened again when it has finished.',
	create: 'A project is being created. Projects can be opened again when it has finished.'
};

const ORDER: readonly RunKind[] = ['analysis', 'import', 'create'];

/** The messages for the kinds of run going on, one per kind, analysis first. */
export function heldMessages(kinds: readonly RunKind[]): string[] {
	return ORDER.filter((k) => kinds.includes(k)).map((k) => HELD_MESSAGES[k]);
}

export class RunGuard {
	private readonly runs = new Map<string, RunKind>();

	constructor(private readonly onchange: (kinds: RunKind[]) => void = () => {}) {}

	get running(): boolean {
		return this.runs.size > 0;
	}

	/** The kinds of run going on, analysis first, leaving out the run of the window `except`. */
	kinds(except = ''): RunKind[] {
		const going = [...this.runs].filter(([label]) => label !== except).map(([, kind]) => kind);
		return ORDER.filter((k) => going.includes(k));
	}

	/**
	 * The kinds of the runs told before the run of `label` (all others while its own start has not
	 * been told). The shell hands every window the events in one order, so of two runs started in
	 * the same instant every window names the same one first.
	 */
	before(label: string): RunKind[] {
		const earlier: RunKind[] = [];
		for (const [l, kind] of this.runs) {
			if (l === label) {
				return ORDER.filter((k) => earlier.includes(k));
			}
			earlier.push(kind);
		}
		return this.kinds(label);
	}

	started(label: string, kind: RunKind): void {
		this.runs.set(label, kind);
		this.onchange(this.kinds());
	}

	ended(label: string): void {
		if (this.runs.delete(label)) {
			this.onchange(this.kinds());
		}
	}

	/** Forgets the runs of windows that are gone. */
	prune(liveLabels: readonly string[]): void {
		const live = new Set(liveLabels);
		for (const label of [...this.runs.keys()]) {
			if (!live.has(label)) {
				this.ended(label);
			}
		}
	}
}
