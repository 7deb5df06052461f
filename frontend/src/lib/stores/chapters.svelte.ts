// The editor page's chapter list: the live chapters of the active book as `get_chapters_meta`
// answers them, reloaded whole after every change so that order and counts are the stored ones.
import { onLeaveProject } from '$lib/api/project-scope';
import {
	addChapter,
	deleteChapter,
	getChaptersMeta,
	getDeletedChapters,
	reorderChapters,
	restoreChapter,
	updateChapterMetadata,
	type Chapter
} from '$lib/api';

export interface ChapterSettings {
	title: string;
	subtitle: string;
	imageId: number | null;
	excludeFromNumbering: boolean;
	useTitleAsNumber: boolean;
}

export class ChaptersStore {
	chapters = $state.raw<Chapter[]>([]);
	/** The chapter shown in the editor. */
	activeId = $state<number | null>(null);
	/** Told after a chapter went to the bin (the editor closes its tab). */
	onremoved: ((id: number) => void) | null = null;

	async load(): Promise<void> {
		try {
			this.chapters = await getChaptersMeta();
		} catch (err) {
			console.error('[chapters] load failed:', err);
		}
		if (this.activeId !== null && !this.chapters.some((c) => c.id === this.activeId)) {
			this.activeId = null;
		}
	}

	select(id: number): void {
		this.activeId = id;
	}

	/** "Chapter N" with N one past the number of listed chapters; the new one is opened. */
	async add(): Promise<void> {
		let id: number;
		try {
			id = await addChapter(`Chapter ${this.chapters.length + 1}`);
		} catch (err) {
			console.error('[chapters] add failed:', err);
			return;
		}
		await this.load();
		this.select(id);
	}

	/** Moves a chapter to the bin; the editor then shows no chapter when it was the open one. */
	async remove(id: number): Promise<void> {
		try {
			await deleteChapter(id);
		} catch (err) {
			console.error('[chapters] delete failed:', err);
			return;
		}
		if (this.activeId === id) {
			this.activeId = null;
		}
		await this.load();
		this.onremoved?.(id);
	}

	async reorder(ids: number[]): Promise<void> {
		try {
			await reorderChapters(ids);
		} catch (err) {
			console.error('[chapters] reorder failed:', err);
		}
		await this.load();
	}

	/** The bin's chapters; an empty list when they cannot be read. */
	async deleted(): Promise<Chapter[]> {
		try {
			return await getDeletedChapters();
		} catch (err) {
			console.error('[chapters] load deleted failed:', err);
			return [];
		}
	}

	async restore(id: number): Promise<boolean> {
		try {
			await restoreChapter(id);
		} catch (err) {
			console.error('[chapters] restore failed:', err);
			return false;
		}
		await this.load();
		return true;
	}

	/** Stores the settings dialog; the title-as-number flag only counts with the exclude flag. */
	async saveSettings(id: number, s: ChapterSettings): Promise<boolean> {
		try {
			await updateChapterMetadata(
				id,
				s.title.trim(),
				s.subtitle.trim(),
				s.imageId,
				s.excludeFromNumbering,
				s.excludeFromNumbering && s.useTitleAsNumber
			);
		} catch (err) {
			console.error('[chapters] saving settings failed:', err);
			return false;
		}
		await this.load();
		return true;
	}
}

export const chaptersStore = new ChaptersStore();
onLeaveProject({
	reset: () => {
		chaptersStore.chapters = [];
		chaptersStore.activeId = null;
	}
});
