// The analyse window: the route's file and target, the editable title and author, and the run's
// state as analyse-run.ts reports it.
import { tick } from 'svelte';
import { dialog } from '$lib/shell/bridge';
import {
	analyseParams,
	initialRunState,
	runAnalysis,
	saveAnalysis,
	titleFromPath,
	type RunState,
	type Target
} from '$lib/library/analyse-run';

export class AnalyseStore {
	filepath = '';
	target: Target = 'user';
	title = $state('');
	author = $state('');
	run = $state.raw<RunState>(initialRunState());
	saving = $state(false);

	async start(search: URLSearchParams): Promise<void> {
		const params = analyseParams(search);
		this.filepath = params.filepath;
		this.target = params.target;
		const pathTitle = titleFromPath(params.filepath);
		this.title = pathTitle;
		await runAnalysis(params.filepath, async (state) => {
			this.run = state;
			// The book's own title replaces the file name's, unless the author has typed over it.
			if (state.bookTitle && this.title === pathTitle) {
				this.title = state.bookTitle;
			}
			// Let the window draw each step before the next command goes out.
			await tick();
			await new Promise((resolve) => requestAnimationFrame(() => resolve(null)));
		});
	}

	async save(): Promise<void> {
		this.saving = true;
		try {
			const message = await saveAnalysis({
				target: this.target,
				title: this.title,
				author: this.author,
				filepath: this.filepath,
				wordCount: this.run.wordCount,
				results: this.run.results
			});
			await dialog.message(message).catch((e) => console.error('[analyse] alert:', e));
		} finally {
			this.saving = false;
		}
	}
}
