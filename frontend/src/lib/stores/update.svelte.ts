// The update flow's view for the root layout of the main window.
import { runUpdateFlow, type UpdateView } from '$lib/update/flow';
import { shellUpdateDeps } from '$lib/update/shell-deps';

class UpdateStore {
	view = $state<UpdateView>({ phase: 'idle', version: '', downloaded: 0, total: 0 });
	/** The version the update host offers, once asked; empty while none is offered. */
	offered = $state('');

	/** Runs the flow once for this document. */
	start(): void {
		const deps = shellUpdateDeps((v) => {
			this.view = v;
		});
		void runUpdateFlow({
			...deps,
			check: async () => {
				const record = await deps.check();
				this.offered = record?.version ?? '';
				return record;
			}
		});
	}
}

export const updateStore = new UpdateStore();
