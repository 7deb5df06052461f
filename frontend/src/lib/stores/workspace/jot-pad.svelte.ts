// The jot pad: one free text per project, stored 500 ms after the author stops typing, at once
// when the pad or the page is left, and before the window leaves the project.
import { getProjectSetting, setProjectSetting } from '$lib/api';
import { PendingSave } from '$lib/api/pending-save';
import { JOT_PAD_KEY } from '$lib/workspace/view-state';
import type { PanelsStore } from './panels.svelte';

export const JOT_SAVE_DELAY_MS = 500;

export class JotPadStore {
	/** The text the pad opens with. */
	text = $state('');

	private readonly save = new PendingSave<string>({
		delayMs: JOT_SAVE_DELAY_MS,
		write: (html) => {
			// The pad opened again meanwhile starts from this text, saved or not.
			this.text = html;
			return setProjectSetting(JOT_PAD_KEY, html);
		},
		onError: (err) => console.warn('[jotpad] save failed:', err)
	});

	constructor(private readonly panels: PanelsStore) {}

	async load(): Promise<void> {
		try {
			this.text = (await getProjectSetting(JOT_PAD_KEY)) ?? '';
		} catch {
			this.text = '';
		}
	}

	/** The pad's text changed. */
	changed(html: string): void {
		this.save.schedule(html);
	}

	/** Stores a pending text now. */
	flush(): Promise<void> {
		return this.save.flush();
	}

	/** The pad's scroll offset, kept in the panel state. */
	scrolled(offset: number): void {
		this.panels.panel.jotScroll = offset;
		this.panels.changed();
	}

	/** Forgets the project left (after its pending text was stored). */
	forget(): void {
		this.save.cancel();
		this.text = '';
	}
}
