// The open chapter's versions and its branch: saving the chapter as a new version, making a
// version the live text, and the branch with its change groups as the editor last reported them.
import {
	createChapterVersion,
	getAllChapterWordCounts,
	promoteChapterVersion,
	updateChapterContent
} from '$lib/api';
import type { ChangeGroup, Branch } from '$lib/editor/branch';
import { remapChapterMarkers } from '$lib/editor/chapter-doc';
import type { BranchReport } from '$lib/editor/pane';
import { chaptersStore } from '$lib/stores/chapters.svelte';
import { showToast } from '$lib/stores/toasts.svelte';
import type { PanelsStore } from './panels.svelte';

/** What the versions need of the workspace. */
export interface VersionsHost {
	/** The chapter the editor shows, or null. */
	openChapterId(): number | null;
	/** Saves the open chapter's pending change now. */
	flushChapter(): Promise<void>;
	/** The book's word counts were read anew (a version changed a chapter's text). */
	countsReset(counts: Record<number, number>): void;
	/** Builds the editor again from the chapter's stored text, when it is still the open one. */
	reloadChapter(chapterId: number): Promise<void>;
}

export class VersionsStore {
	/** The open chapter's branch and change groups, as the editor last reported them. */
	branch = $state.raw<Branch | null>(null);
	changes = $state.raw<ChangeGroup[]>([]);

	constructor(
		private readonly host: VersionsHost,
		private readonly panels: PanelsStore
	) {}

	/** The next editor reports its own branch; until then the last chapter's is not shown. */
	clearBranch(): void {
		this.branch = null;
		this.changes = [];
	}

	/** A new version of a chapter, its markers given the ids of the copied rows. */
	async createVersion(chapterId: number): Promise<void> {
		try {
			await this.host.flushChapter();
			const snap = await createChapterVersion(chapterId);
			const bytes = remapChapterMarkers(snap.content, snap.comments, snap.state_markers);
			if (bytes) {
				await updateChapterContent(snap.version_id, bytes);
			}
			await chaptersStore.load();
			showToast('Version saved', 'success');
		} catch (err) {
			console.error('[versions] create failed:', err);
			showToast('Could not save this version', 'error');
		}
	}

	/** Makes version `versionId` of live chapter `chapterId` the live text. */
	async promoteVersion(chapterId: number, versionId: number): Promise<void> {
		try {
			await this.host.flushChapter();
			await promoteChapterVersion(versionId);
			await chaptersStore.load();
			try {
				const pairs = await getAllChapterWordCounts();
				const counts: Record<number, number> = {};
				for (const [id, n] of pairs) {
					counts[id] = n;
				}
				this.host.countsReset(counts);
			} catch (err) {
				console.warn('[versions] word count reseed failed:', err);
			}
			if (this.host.openChapterId() === chapterId) {
				await this.host.reloadChapter(chapterId);
			}
			showToast('Version is now live', 'success');
		} catch (err) {
			console.error('[versions] promote failed:', err);
			showToast('Could not switch to that version', 'error');
		}
	}

	/** The editor reported its branch: kept, the sidebar's badge corrected, the tab shown or left. */
	branchChanged(report: BranchReport): void {
		if (report.chapterId === null || report.chapterId !== this.host.openChapterId()) {
			return;
		}
		const had = this.branch !== null;
		this.branch = report.branch;
		this.changes = report.changes;
		const has = report.branch !== null;
		const listed = chaptersStore.chapters.find((c) => c.id === report.chapterId);
		if (listed && listed.has_branch !== has) {
			chaptersStore.chapters = chaptersStore.chapters.map((c) =>
				c.id === report.chapterId ? { ...c, has_branch: has } : c
			);
		}
		if (report.opened) {
			this.panels.branchTab = true;
		} else if (had && !has && this.panels.branchTab) {
			this.panels.showTab('entities');
		}
	}
}
