// Which analyse windows are running an analysis right now, as their start and end events tell. A
// run opens and finally closes the back end's single project, so while any run goes on the home page
// opens, creates and imports no project. A window closed mid-run sends no end: the labels that no
// longer name a window are dropped (`prune`).
export class RunGuard {
	private readonly labels = new Set<string>();

	constructor(private readonly onchange: (running: boolean) => void = () => {}) {}

	get running(): boolean {
		return this.labels.size > 0;
	}

	started(label: string): void {
		this.labels.add(label);
		this.onchange(this.running);
	}

	ended(label: string): void {
		if (this.labels.delete(label)) {
			this.onchange(this.running);
		}
	}

	/** Forgets the runs of windows that are gone. */
	prune(liveLabels: readonly string[]): void {
		const live = new Set(liveLabels);
		for (const label of [...this.labels]) {
			if (!live.has(label)) {
				this.ended(label);
			}
		}
	}
}
