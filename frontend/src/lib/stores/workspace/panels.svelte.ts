// The editor's side panels: the right panel's tab and the state of its tabs, kept per project,
// and the widths of both panels, kept as preferences. A change of either is written once the
// author has stopped changing it for a moment.
import { getProjectSetting, setProjectSetting } from '$lib/api';
import { PendingSave } from '$lib/api/pending-save';
import { changeSettings } from '$lib/settings/settings';
import {
	clampLeftWidth,
	clampRightWidth,
	DEFAULT_PANEL_STATE,
	PANEL_STATE_KEY,
	parsePanelState,
	serializePanelState,
	type PanelState,
	type PanelTabId
} from '$lib/workspace/view-state';

export const PANEL_STATE_DELAY_MS = 300;
export const WIDTHS_DELAY_MS = 300;

/** The panel widths, in the preferences the workspace holds. */
export interface PanelWidths {
	leftPanelWidth: number;
	rightPanelWidth: number;
}

export class PanelsStore {
	panel = $state<PanelState>({ ...DEFAULT_PANEL_STATE });
	/** The "Branch" tab is shown (it is not kept between sessions, the branch may be gone). */
	branchTab = $state(false);
	/** The panel state was read for the open project; until then nothing is written over it. */
	loaded = false;

	private readonly stateSave = new PendingSave<void>({
		delayMs: PANEL_STATE_DELAY_MS,
		write: () => this.write(),
		onError: (err) => console.warn('[editor] saving the panel state failed:', err)
	});
	private readonly widthsSave = new PendingSave<void>({
		delayMs: WIDTHS_DELAY_MS,
		appWide: true,
		write: () => {
			const w = this.host.widths();
			return changeSettings({
				leftPanelWidth: w.leftPanelWidth,
				rightPanelWidth: w.rightPanelWidth
			});
		},
		onError: (err) => console.warn('[settings] saving the panel widths failed:', err)
	});

	constructor(
		private readonly host: {
			widths: () => PanelWidths;
			/** The open chapter's branch is there (its tab can be shown). */
			hasBranch: () => boolean;
		}
	) {}

	/** Reads the project's panel state. */
	async load(): Promise<void> {
		try {
			this.panel = parsePanelState(await getProjectSetting(PANEL_STATE_KEY));
		} catch {
			this.panel = { ...DEFAULT_PANEL_STATE };
		}
		this.loaded = true;
	}

	showTab(tab: PanelTabId): void {
		this.branchTab = false;
		this.panel.tab = tab;
		this.changed();
	}

	/** The right panel's tab as shown: "branch" while that tab is up. */
	get shownTab(): PanelTabId | 'branch' {
		return this.branchTab && this.host.hasBranch() ? 'branch' : this.panel.tab;
	}

	/** A tab chosen in the right panel. */
	selectTab(tab: PanelTabId | 'branch'): void {
		if (tab === 'branch') {
			this.branchTab = true;
		} else {
			this.showTab(tab);
		}
	}

	/** The panel state changed: written 300 ms after the last change. */
	changed(): void {
		if (this.loaded) {
			this.stateSave.schedule();
		}
	}

	/** Writes the panel state now (a pending write is then not needed). */
	async write(): Promise<void> {
		if (!this.loaded) {
			return;
		}
		this.stateSave.cancel();
		try {
			await setProjectSetting(PANEL_STATE_KEY, serializePanelState(this.panel));
		} catch (err) {
			console.warn('[editor] saving the panel state failed:', err);
		}
	}

	dragLeft(x: number): void {
		this.host.widths().leftPanelWidth = clampLeftWidth(x);
	}

	dragRight(windowWidth: number, x: number): void {
		this.host.widths().rightPanelWidth = clampRightWidth(windowWidth - x);
	}

	/** The arrow keys on a handle: a width changed by `delta` pixels, kept like a drag. */
	nudge(side: 'left' | 'right', delta: number): void {
		const w = this.host.widths();
		if (side === 'left') {
			w.leftPanelWidth = clampLeftWidth(w.leftPanelWidth + delta);
		} else {
			w.rightPanelWidth = clampRightWidth(w.rightPanelWidth + delta);
		}
		this.dragEnded();
	}

	/** 300 ms after a drag ends both widths are written to the settings. */
	dragEnded(): void {
		this.widthsSave.schedule();
	}

	/** Forgets the project left: its pending write and its panel state (the widths stay). */
	forget(): void {
		this.stateSave.cancel();
		this.loaded = false;
		this.panel = { ...DEFAULT_PANEL_STATE };
		this.branchTab = false;
	}
}
