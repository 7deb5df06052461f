// The update flow's view for the root layout of the main window.
import { runUpdateFlow, type UpdateView } from '$lib/update/flow';
import { shellUpdateDeps } from '$lib/update/shell-deps';

class UpdateStore {
	view = $state<UpdateView>({ phase: 'idle', version: '', downloaded: 0, total: 0 });

	/** Runs the flow once for this document. */
	start(): void {
		void runUpdateFlow(
			shellUpdateDeps((v) => {
				this.view = v;
			})
		);
	}
}

export const updateStore = new UpdateStore();
