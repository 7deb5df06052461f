// The chapter's branch: a named revision whose edits are tracked while it shows, stored per chapter
// row, reviewed change by change ("Push to main", "Discard"), and guarded while hidden so that no
// edit replaces tracked text the author cannot see.
import { Plugin, PluginKey, type Transaction } from '@tiptap/pm/state';
import { ySyncPluginKey } from '@tiptap/y-tiptap';
import {
	branchKey,
	branchSettingValue,
	changeGroups,
	parseBranchSetting,
	RefusalNotice,
	replacesTrackedText,
	stampBranch,
	type Branch,
	type ChangeGroup
} from './branch';
import { changePieces } from './extensions/track-changes/pieces';
import { HANDLED } from './extensions/track-changes/suggest';
import { flashRange } from './jump';
import type { EditorHost } from './lifetime';
import { scrollToThird } from './scroll';
import { selectRange } from './selection';
import { clearHistory } from './undo';

export const AUTHOR = { id: 'author', name: 'You', color: '#367d2b' } as const;

export interface BranchReport {
	chapterId: number | null;
	branch: Branch | null;
	changes: ChangeGroup[];
	opened: boolean;
	showing: boolean;
	/** True once the author stamped or toggled the branch in this editor (the switch animates). */
	animate: boolean;
}

/** Where the branch setting is read and written ("branch:" + row id). */
export interface BranchStore {
	read(key: string): Promise<string | null>;
	write(key: string, value: string): Promise<unknown>;
}

export interface BranchReviewOptions {
	/** The chapter row shown, whose branch is loaded from `store`. */
	chapterId: number | null;
	store?: BranchStore;
	/** The branch, its change groups and the mode changed. */
	onchange: (report: BranchReport) => void;
	/** A message for the author (an edit the hidden branch refused). */
	onnotice: (message: string) => void;
}

const branchGuardKey = new PluginKey('branchGuard');

export class BranchReview {
	private branch: Branch | null = null;
	private showing = false;
	private animate = false;
	private changeCount = 0;
	private reviewing = false;
	private readonly notice: RefusalNotice;

	constructor(
		private readonly host: EditorHost,
		private readonly opts: BranchReviewOptions
	) {
		this.notice = new RefusalNotice(
			(m) => this.opts.onnotice(m),
			() => this.host.now()
		);
	}

	/** The guard that refuses the edits `allowEdit` turns down, for the editor's extensions. */
	plugin(): Plugin {
		return new Plugin({ key: branchGuardKey, filterTransaction: (tr) => this.allowEdit(tr) });
	}

	/** Sets the tracking up once the editor exists and loads the stored branch. */
	start(): void {
		const storage = this.host.editor().storage.trackChanges;
		storage.author = { ...AUTHOR };
		storage.mode = 'edit';
		storage.onStatusChange = () => this.recount();
		void this.load();
	}

	get state(): { branch: Branch | null; showing: boolean; animate: boolean } {
		return { branch: this.branch, showing: this.showing, animate: this.animate };
	}

	/** True while an edit may change what the branch panel lists. */
	get active(): boolean {
		return this.showing || this.changeCount > 0;
	}

	private async load(): Promise<void> {
		const id = this.opts.chapterId;
		let stored = null;
		if (id !== null && this.opts.store) {
			try {
				stored = parseBranchSetting(await this.opts.store.read(branchKey(id)));
			} catch {
				stored = null;
			}
		}
		// An answer for an editor that has gone (another chapter opened meanwhile) is dropped.
		if (this.host.life.ended) {
			return;
		}
		if (stored) {
			this.branch = { name: stored.name, created_at: stored.created_at };
			this.showing = stored.show;
		}
		this.applyMode();
		this.recount();
	}

	private applyMode(): void {
		if (this.branch && this.showing) {
			this.host.editor().commands.setSuggestMode();
		} else {
			this.host.editor().commands.setEditMode();
		}
	}

	private store(): void {
		const id = this.opts.chapterId;
		if (id === null || !this.opts.store) {
			return;
		}
		this.opts.store
			.write(branchKey(id), branchSettingValue(this.branch, this.showing))
			.catch(() => undefined);
	}

	/** The branch panel's entries (none without a branch). */
	changeGroups(): ChangeGroup[] {
		return this.branch ? changeGroups(this.host.editor().state.doc) : [];
	}

	/** Takes the change count again and reports the branch to the page. */
	recount(opened = false): void {
		if (this.host.life.ended) {
			return;
		}
		const doc = this.host.editor().state.doc;
		const t0 = performance.now();
		const pieces = changePieces(doc);
		this.changeCount = new Set(pieces.map((p) => p.changeId)).size;
		const changes = this.branch ? changeGroups(doc, pieces) : [];
		// For the benchmarks: the recount runs after every change while a branch shows.
		performance.measure('tlw-branch-recount', { start: t0 });
		this.opts.onchange({
			chapterId: this.opts.chapterId,
			branch: this.branch,
			changes,
			opened,
			showing: this.showing,
			animate: this.animate
		});
	}

	/** Starts a branch named `name` (blank: "Untitled branch"), shown, with edits tracked. */
	stamp(name: string): void {
		this.branch = stampBranch(name, new Date());
		this.showing = true;
		this.animate = true;
		this.applyMode();
		this.host.editor().view.focus();
		this.store();
		this.recount(true);
	}

	/** Shows a hidden branch or hides a shown one. */
	toggle(): void {
		if (!this.branch) {
			return;
		}
		this.showing = !this.showing;
		this.animate = true;
		this.applyMode();
		this.host.editor().view.focus();
		this.store();
		this.recount();
	}

	// While a branch is hidden, an edit that would replace tracked text the author cannot see is
	// refused whole; typing new text passes. Loads from the Yjs binding and the review pass.
	private allowEdit(tr: Transaction): boolean {
		if (
			!this.branch ||
			this.showing ||
			this.reviewing ||
			!tr.docChanged ||
			tr.getMeta(ySyncPluginKey) !== undefined ||
			tr.getMeta(HANDLED) !== undefined
		) {
			return true;
		}
		if (replacesTrackedText(tr)) {
			this.notice.refused();
			return false;
		}
		return true;
	}

	private review(run: () => void, flash: { from: number; to: number } | null = null): void {
		this.reviewing = true;
		try {
			run();
		} finally {
			this.reviewing = false;
		}
		this.recount();
		const scroller = this.host.scroller();
		if (flash && scroller && flash.to > flash.from) {
			flashRange(this.host.editor(), flash.from, flash.to, scroller, 'green');
		}
		if (this.branch && this.changeCount === 0) {
			this.branch = null;
			this.showing = false;
			// Tracked changes stand only inside a branch: the history up to its end goes with it.
			clearHistory(this.host.editor().state);
			this.applyMode();
			this.store();
			this.recount();
		}
	}

	/** Selects the first range of a change and scrolls it to a third of the view. */
	goTo(changeId: string): void {
		const editor = this.host.editor();
		const piece = changePieces(editor.state.doc).find((p) => p.changeId === changeId);
		if (piece) {
			selectRange(editor, piece.from, piece.to);
			scrollToThird(editor, this.host.scroller(), piece.from);
		}
	}

	/** Applies the changes ("Push to main") and flashes what they brought in. */
	accept(changeIds: string[]): void {
		const ids = new Set(changeIds);
		const kept = changePieces(this.host.editor().state.doc).filter(
			(p) => ids.has(p.changeId) && p.type !== 'deletion'
		);
		const range =
			kept.length > 0
				? {
						from: Math.min(...kept.map((p) => p.from)),
						to: Math.max(...kept.map((p) => p.to))
					}
				: null;
		this.review(() => {
			for (const id of changeIds) {
				this.host.editor().commands.acceptChange(id);
			}
		}, range);
	}

	/** Undoes the changes ("Discard"). */
	reject(changeIds: string[]): void {
		this.review(() => {
			for (const id of changeIds) {
				this.host.editor().commands.rejectChange(id);
			}
		});
	}

	acceptAll(): void {
		this.review(() => this.host.editor().commands.acceptAll());
	}

	rejectAll(): void {
		this.review(() => this.host.editor().commands.rejectAll());
	}
}
