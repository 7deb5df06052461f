// The sprint pages' data: the list of finished sprints and the one sprint a report shows.
import { deleteSprint, getSprint, listSprints, type Sprint } from '$lib/api';
import { commandErrorText, showCommandError } from '$lib/api/errors';
import { showToast } from '$lib/stores/toasts.svelte';

/** The most rows the back end lists. */
export const LIST_CAP = 1000;

export class SprintList {
	loading = $state(true);
	sprints = $state.raw<Sprint[]>([]);

	async load(): Promise<void> {
		this.loading = true;
		try {
			this.sprints = await listSprints();
		} catch (err) {
			console.error('[sprints] failed to load:', err);
			this.sprints = [];
		} finally {
			this.loading = false;
		}
	}
}

export class SprintReport {
	loading = $state(true);
	/** Why the sprint could not be shown ("Sprint not found." or the failed command's text). */
	error = $state<string | null>(null);
	sprint = $state.raw<Sprint | null>(null);

	/** Loads the sprint of a route parameter; a parameter that is not a number asks nothing. */
	async load(param: string): Promise<void> {
		this.loading = true;
		this.error = null;
		this.sprint = null;
		const id = /^\d+$/.test(param) ? Number(param) : NaN;
		if (!Number.isSafeInteger(id)) {
			this.error = 'Sprint not found.';
			this.loading = false;
			return;
		}
		try {
			this.sprint = await getSprint(id);
			if (!this.sprint) {
				this.error = 'Sprint not found.';
			}
		} catch (err) {
			this.error = commandErrorText(err, 'Could not load sprint');
		} finally {
			this.loading = false;
		}
	}

	/** Deletes the shown sprint; answers true when it is gone. */
	async remove(): Promise<boolean> {
		if (!this.sprint) {
			return false;
		}
		try {
			await deleteSprint(this.sprint.id);
		} catch (err) {
			showCommandError(err, 'Could not delete');
			return false;
		}
		showToast('Sprint deleted', 'success');
		return true;
	}
}
