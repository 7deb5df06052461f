// The chapter outline page's state: the active book's chapters with their word counts and entity
// mentions, the custom chapter statuses, and the edits the page makes. The five loads run
// together and replace the state only when all of them answer. Status, synopsis and target edits
// are saved per chapter after a pause; the rest are saved at once. Save failures are logged and
// the page keeps the edited values until the next load.
import {
	getAllChapterWordCounts,
	getChaptersMeta,
	getEntities,
	reorderChapters,
	scanAllChapters,
	updateChapterMetadata,
	updateChapterOutline,
	type Chapter
} from '$lib/api';
import {
	buildMentions,
	moved,
	parseTarget,
	shownStatus,
	type MentionLists
} from '$lib/planning/outline';
import { DelayedSaves } from '$lib/planning/outline-saves';
import { CustomStatusStore } from './custom-statuses.svelte';

export const CHAPTER_STATUSES_KEY = 'custom_chapter_statuses';

export class OutlineStore {
	chapters = $state<Chapter[]>([]);
	wordCounts = $state.raw<Record<number, number>>({});
	mentions = $state.raw<Record<number, MentionLists>>({});
	loading = $state(true);
	focusedEntity = $state<number | null>(null);
	/** Chapter id to the target text typed but not yet saved. */
	pendingTargets = $state<Record<number, string>>({});
	readonly statuses = new CustomStatusStore(CHAPTER_STATUSES_KEY, '[outline] persist tags failed:');

	readonly saves = new DelayedSaves((id) => this.saveOutline(id));

	async load(): Promise<void> {
		this.loading = true;
		try {
			// The page uses no chapter content, so the list comes without it.
			const [chapters, counts, statusText, entities, scan] = await Promise.all([
				getChaptersMeta(),
				getAllChapterWordCounts(),
				this.statuses.read(),
				getEntities(),
				scanAllChapters()
			]);
			this.chapters = chapters;
			this.wordCounts = Object.fromEntries(counts ?? []);
			this.statuses.list = statusText;
			this.mentions = buildMentions(scan, entities);
		} catch (err) {
			console.error('[outline] load failed:', err);
		} finally {
			this.loading = false;
		}
	}

	private find(id: number): Chapter | undefined {
		return this.chapters.find((c) => c.id === id);
	}

	setStatus(id: number, status: string): void {
		const c = this.find(id);
		if (c) {
			c.status = status;
			this.saves.schedule(id);
		}
	}

	setSynopsis(id: number, synopsis: string): void {
		const c = this.find(id);
		if (c) {
			c.synopsis = synopsis;
			this.saves.schedule(id);
		}
	}

	typeTarget(id: number, text: string): void {
		this.pendingTargets[id] = text;
		this.saves.schedule(id);
	}

	/** Leaving the target field saves at once. */
	commitTarget(id: number): void {
		void this.saves.now(id);
	}

	/** What the target field shows: the pending text, else the target, else nothing. */
	targetText(c: Chapter): string {
		return (
			this.pendingTargets[c.id] ?? (c.word_count_target === null ? '' : String(c.word_count_target))
		);
	}

	private async saveOutline(id: number): Promise<void> {
		const c = this.find(id);
		if (!c) {
			return;
		}
		const pending = this.pendingTargets[id];
		if (pending !== undefined) {
			c.word_count_target = parseTarget(pending);
			delete this.pendingTargets[id];
		}
		try {
			await updateChapterOutline(
				id,
				shownStatus(c.status),
				c.synopsis ?? '',
				c.word_count_target ?? null
			);
		} catch (err) {
			console.error('[outline] save failed:', err);
		}
	}

	async move(id: number, step: -1 | 1): Promise<void> {
		const next = moved(
			this.chapters,
			this.chapters.findIndex((c) => c.id === id),
			step
		);
		if (!next) {
			return;
		}
		this.chapters = next;
		try {
			await reorderChapters(next.map((c) => c.id));
		} catch (err) {
			console.error('[outline] reorder failed:', err);
		}
	}

	/** Saves a new title; an empty or unchanged one changes nothing. */
	async rename(id: number, typed: string): Promise<void> {
		const c = this.find(id);
		const title = typed.trim();
		if (!c || title === '' || title === c.title) {
			return;
		}
		c.title = title;
		try {
			await this.sendMetadata(c);
		} catch (err) {
			console.error('[outline] rename failed:', err);
		}
	}

	/** Saves a changed subtitle; the empty text removes it. */
	async setSubtitle(id: number, typed: string): Promise<void> {
		const c = this.find(id);
		const subtitle = typed.trim();
		if (!c || subtitle === (c.subtitle ?? '')) {
			return;
		}
		c.subtitle = subtitle;
		try {
			await this.sendMetadata(c);
		} catch (err) {
			console.error('[outline] subtitle save failed:', err);
		}
	}

	/** The chapter's image and numbering flags go back as they are. */
	private sendMetadata(c: Chapter): Promise<null> {
		return updateChapterMetadata(
			c.id,
			c.title,
			c.subtitle ?? '',
			c.chapter_image_id ?? null,
			c.exclude_from_numbering,
			c.use_title_as_number
		);
	}

	toggleFocus(entityId: number): void {
		this.focusedEntity = this.focusedEntity === entityId ? null : entityId;
	}
}
