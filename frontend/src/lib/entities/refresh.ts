// Runs of a reload that overlap collapse: a request while a run is going marks one more run, which
// starts when the current one ends, so a burst of changes costs at most two runs.

/** A trigger for `run`; each call resolves when the run that covers it has ended. */
export function coalesce(run: () => Promise<void>): () => Promise<void> {
	let running: Promise<void> | null = null;
	let again = false;
	const loop = async () => {
		try {
			do {
				again = false;
				await run();
			} while (again);
		} finally {
			running = null;
		}
	};
	return () => {
		if (running) {
			again = true;
			return running;
		}
		running = loop();
		return running;
	};
}
