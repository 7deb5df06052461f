// The workspace's chapter tabs: the chapters open in tabs, the active one (the sidebar marks it
// too) and the scroll offset each chapter was left at, which the book's view state keeps.
import { chaptersStore } from '$lib/stores/chapters.svelte';

export class TabsStore {
	tabs = $state<number[]>([]);
	activeId = $state<number | null>(null);
	/** Scroll offsets by chapter id. */
	scrolls: Record<number, number> = {};

	/** The tabs with their titles ("Untitled" when a chapter is not listed). */
	get list(): { id: number; title: string }[] {
		return this.tabs.map((id) => ({
			id,
			title: chaptersStore.chapters.find((c) => c.id === id)?.title || 'Untitled'
		}));
	}

	/** Shows `id` in its tab (opening one when needed); answers whether another tab was active. */
	activate(id: number): boolean {
		if (!this.tabs.includes(id)) {
			this.tabs = [...this.tabs, id];
		}
		const changed = this.activeId !== id;
		this.activeId = id;
		chaptersStore.activeId = id;
		return changed;
	}

	/**
	 * Closes the tab of `id`. Answers null when it was not the active one, else the tab to show
	 * instead: the last one left, or undefined when none is.
	 */
	close(id: number): { next: number | undefined } | null {
		const wasActive = this.activeId === id;
		this.tabs = this.tabs.filter((t) => t !== id);
		return wasActive ? { next: this.tabs.at(-1) } : null;
	}

	/** No tab is active. */
	deactivate(): void {
		this.activeId = null;
		chaptersStore.activeId = null;
	}

	/** No tab and no offset (another book, or the project left). */
	clear(): void {
		this.tabs = [];
		this.scrolls = {};
		this.deactivate();
	}
}
