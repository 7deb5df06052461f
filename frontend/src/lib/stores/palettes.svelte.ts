// Reactive instances of the palette screens' logic: each view that shows the manager or a browser
// makes its own, so its state lasts exactly as long as the view. Lists and records from the back
// end are always replaced whole, never changed in place, so they are kept raw: a list of thousands
// of groups or words then costs no reactive wrapper per item. The forms are deeply reactive, since
// their fields are bound to inputs.
import type { Palette, SearchHit, WordGroup, WordGroupDetail } from '$lib/api';
import { showCommandError } from '$lib/api/errors';
import { PaletteBrowser, emptyBrowserState, type BrowserState } from '$lib/palettes/browser';
import {
	PalettesManager,
	emptyManagerState,
	type InlineEdit,
	type ManagerState,
	type PendingDeletion
} from '$lib/palettes/manager';
import { dialog } from '$lib/shell/bridge';

class ReactiveBrowserState implements BrowserState {
	allGroups = $state.raw<WordGroup[]>([]);
	query = $state('');
	searching = $state(false);
	foundGroups = $state.raw<WordGroup[]>([]);
	hits = $state.raw<SearchHit[]>([]);
	answered = $state<string | null>(null);
	detail = $state.raw<WordGroupDetail | null>(null);
	expanded = $state.raw<number[]>([]);

	constructor(start: BrowserState) {
		Object.assign(this, start);
	}
}

class ReactiveManagerState implements ManagerState {
	loading = $state(true);
	palettes = $state.raw<Palette[]>([]);
	selected = $state.raw<Palette | null>(null);
	groups = $state.raw<WordGroup[]>([]);
	groupsOf = $state<number | null>(null);
	selectedGroupId = $state<number | null>(null);
	detail = $state.raw<WordGroupDetail | null>(null);
	newPalette = $state() as ManagerState['newPalette'];
	copy = $state<ManagerState['copy']>(null);
	newGroup = $state() as ManagerState['newGroup'];
	wordForm = $state() as ManagerState['wordForm'];
	edit = $state<InlineEdit | null>(null);
	pending = $state<PendingDeletion | null>(null);

	constructor(start: ManagerState) {
		Object.assign(this, start);
	}
}

/** A palette browser over reactive state. */
export function createPaletteBrowser(): PaletteBrowser {
	return new PaletteBrowser(new ReactiveBrowserState(emptyBrowserState()), showCommandError);
}

/** A palette manager over reactive state, asking through the shell's message dialog. */
export function createPalettesManager(): PalettesManager {
	return new PalettesManager(new ReactiveManagerState(emptyManagerState()), {
		confirm: (message) =>
			dialog.message(message, {
				title: 'Delete palette',
				kind: 'warning',
				okLabel: 'OK',
				cancelLabel: 'Cancel'
			}),
		fail: showCommandError
	});
}
