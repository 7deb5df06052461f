// Reactive instances of the palette screens' logic: each view that shows the manager or a browser
// makes its own, so its state lasts exactly as long as the view.
import { showCommandError } from '$lib/api/errors';
import { PaletteBrowser, emptyBrowserState } from '$lib/palettes/browser';
import { PalettesManager, emptyManagerState } from '$lib/palettes/manager';
import { dialog } from '$lib/shell/bridge';

/** A palette browser over reactive state. */
export function createPaletteBrowser(): PaletteBrowser {
	const state = $state(emptyBrowserState());
	return new PaletteBrowser(state, showCommandError);
}

/** A palette manager over reactive state, asking through the shell's message dialog. */
export function createPalettesManager(): PalettesManager {
	const state = $state(emptyManagerState());
	return new PalettesManager(state, {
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
