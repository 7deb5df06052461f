// The editor workspace: the open chapter tabs, loading and switching chapters, the autosave with
// the writing-activity and typed-word reports, the word counts of the status bar, the view state
// kept per book and navigation to a text position. It composes the side panels, the jot pad and
// the versions (stores/workspace/), each with its own state and pending saves. The page wires it
// to the sidebar, the editor pane and the panels; the editor is reached through `EditorHandle`.
import {
	addChapter,
	addChapterPlanningNote,
	countWords,
	extractDialogueInText,
	getActiveBook,
	getAllChapterWordCounts,
	getChapter,
	getProjectSetting,
	logTypedWords,
	logWritingActivity,
	setBackupInterval,
	setProjectSetting,
	setSpellLanguage,
	updateChapterContent,
	type Chapter
} from '$lib/api';
import { showCommandError } from '$lib/api/errors';
import { PendingSave } from '$lib/api/pending-save';
import { clearProjectTimeout, onLeaveProject } from '$lib/api/project-scope';
import { tick } from 'svelte';
import { editorWordCount } from '$lib/editor/plain-text';
import { findNearestMatch, type NavigationRequest } from '$lib/editor/navigation';
import { editorRange } from '$lib/editor/plain-text';
import type { BranchReport, ChapterEditor } from '$lib/editor/pane';
import { NotesStore } from '$lib/stores/notes.svelte';
import { preference } from '$lib/settings/preferences';
import { getSettings } from '$lib/settings/settings';
import { selectKeySoundSet, setKeySoundVolume } from '$lib/sounds/key-sounds';
import { chaptersStore } from '$lib/stores/chapters.svelte';
import { entitiesStore } from '$lib/stores/entities.svelte';
import { showToast } from '$lib/stores/toasts.svelte';
import { TabsStore } from '$lib/stores/workspace/tabs.svelte';
import { JotPadStore } from '$lib/stores/workspace/jot-pad.svelte';
import { PanelsStore } from '$lib/stores/workspace/panels.svelte';
import { VersionsStore } from '$lib/stores/workspace/versions.svelte';
import { Autosave, type BytesSource } from '$lib/workspace/autosave';
import { DialogueHighlight, type DialogueSpan } from '$lib/workspace/dialogue-highlight';
import {
	chooseChapter,
	clampLeftWidth,
	clampRightWidth,
	parseViewState,
	serializeViewState,
	VIEW_STATE_KEY,
	viewStateKey,
	type PanelState,
	type PanelTabId
} from '$lib/workspace/view-state';

export { JOT_SAVE_DELAY_MS } from '$lib/stores/workspace/jot-pad.svelte';
export { PANEL_STATE_DELAY_MS, WIDTHS_DELAY_MS } from '$lib/stores/workspace/panels.svelte';

export interface WorkspacePrefs {
	leftPanelWidth: number;
	rightPanelWidth: number;
	typewriterMode: boolean;
	disableSmartQuotes: boolean;
	disableAutoCapitalize: boolean;
	editorWidth: string;
	showChapterTabs: boolean;
	keySoundSet: string;
	keySoundVolume: number;
}

/** What the workspace needs of the mounted editor pane. */
export interface EditorHandle {
	current(): ChapterEditor | null;
	/** The element with class "editor-scroll". */
	scroller(): HTMLElement | null;
	/** Scrolls the selection's top to the middle of the view and flashes the selected text. */
	revealSelection(): void;
}

export const SCROLL_SETTLE_MS = 250;
export const SELECTION_COUNT_DELAY_MS = 120;
export const NOTES_RELOAD_DELAY_MS = 300;
/** The cursor counter the entities panel follows rises this long after the selection settles. */
export const CURSOR_MOVE_DELAY_MS = 300;

/** An editor selection: its text and range. */
export interface EditorSelection {
	text: string;
	from: number;
	to: number;
}

const nextFrame = () =>
	new Promise<void>((r) =>
		typeof requestAnimationFrame === 'undefined'
			? setTimeout(r, 16)
			: requestAnimationFrame(() => r())
	);

export class WorkspaceStore {
	/** False until the first chapter to open has been chosen (the page shows nothing before). */
	loaded = $state(false);
	bookId: number | null = null;
	/** The open chapter as fetched; its `content` is what the editor was built from. */
	chapter = $state.raw<Chapter | null>(null);
	counts = $state<Record<number, number>>({});
	selectedWords = $state(0);
	/** The editor's selection while it holds non-blank text (for "Update highlight"). */
	highlightSelection = $state.raw<{ from: number; to: number } | null>(null);
	/** The editor's current selection. */
	selection = $state.raw<EditorSelection>({ text: '', from: 0, to: 0 });
	/** The last selection whose text was not blank, until replaced, pinned or cleared. */
	remembered = $state.raw<EditorSelection | null>(null);
	/** The selection's start after every transaction. */
	cursorPos = $state(0);
	/** Raised 300 ms after the last selection change. */
	cursorMoveTrigger = $state(0);
	readonly chapterTabs = new TabsStore();
	readonly panels: PanelsStore = new PanelsStore({
		widths: () => this.prefs,
		hasBranch: () => this.versions.branch !== null
	});
	readonly jot = new JotPadStore(this.panels);
	readonly versions: VersionsStore = new VersionsStore(
		{
			openChapterId: () => this.chapter?.id ?? null,
			flushChapter: () => this.flushChapter(),
			countsReset: (counts) => {
				this.counts = counts;
				this.reported = { ...counts };
			},
			reloadChapter: (id) => this.reloadChapter(id)
		},
		this.panels
	);
	readonly notes = new NotesStore({
		chapterId: () => this.chapter?.id ?? null,
		editor: () => this.handle?.current() ?? null,
		showNotes: () => {
			this.panel.notesMode = 'chapter';
			this.showPanelTab('notes');
		}
	});
	/** The editor highlights the open chapter's dialogue (the analysis panel's toggle). */
	dialogueOn = $state(false);
	readonly dialogue = new DialogueHighlight({
		editor: () => (this.chapter ? (this.handle?.current() ?? null) : null),
		find: async (text) => (await extractDialogueInText(text)) as unknown as DialogueSpan[]
	});
	prefs = $state<WorkspacePrefs>({
		leftPanelWidth: 230,
		rightPanelWidth: 260,
		typewriterMode: false,
		disableSmartQuotes: false,
		disableAutoCapitalize: false,
		editorWidth: 'regular',
		showChapterTabs: false,
		keySoundSet: 'off',
		keySoundVolume: 0.5
	});

	handle: EditorHandle | null = null;
	reported: Record<number, number> = {};
	typedWords = 0;
	pendingNav: NavigationRequest | null = null;

	private readyOnce = false;
	private openSeq = 0;
	private restoreScroll = 0;
	private selectionTimer: ReturnType<typeof setTimeout> | null = null;
	private cursorTimer: ReturnType<typeof setTimeout> | null = null;
	private lastSelectionText = '';
	private notesTimer: ReturnType<typeof setTimeout> | null = null;
	// The scroll offset of the open chapter, stored once the view has settled.
	private readonly scrollSave = new PendingSave<void>({
		delayMs: SCROLL_SETTLE_MS,
		write: () => {
			this.rememberScroll();
			return this.writeViewState();
		},
		onError: (err) => console.warn('[editor] saving the view state failed:', err)
	});

	readonly autosave = new Autosave({
		save: (id, bytes) => updateChapterContent(id, bytes),
		failed: (err) => showCommandError(err, 'Could not save the chapter'),
		afterSave: (id) => this.reportActivity(id)
	});

	// ----- the parts it composes, as the page and the panels reach them -----

	get tabs(): number[] {
		return this.chapterTabs.tabs;
	}

	set tabs(ids: number[]) {
		this.chapterTabs.tabs = ids;
	}

	get activeId(): number | null {
		return this.chapterTabs.activeId;
	}

	set activeId(id: number | null) {
		this.chapterTabs.activeId = id;
	}

	get scrolls(): Record<number, number> {
		return this.chapterTabs.scrolls;
	}

	set scrolls(offsets: Record<number, number>) {
		this.chapterTabs.scrolls = offsets;
	}

	get panel(): PanelState {
		return this.panels.panel;
	}

	set panel(state: PanelState) {
		this.panels.panel = state;
	}

	get branchTab(): boolean {
		return this.panels.branchTab;
	}

	set branchTab(shown: boolean) {
		this.panels.branchTab = shown;
	}

	// Whether the panel state was read for this project (until then nothing is written over it).
	private get panelLoaded(): boolean {
		return this.panels.loaded;
	}

	private set panelLoaded(loaded: boolean) {
		this.panels.loaded = loaded;
	}

	get jotPad(): string {
		return this.jot.text;
	}

	set jotPad(text: string) {
		this.jot.text = text;
	}

	get branch() {
		return this.versions.branch;
	}

	get changes() {
		return this.versions.changes;
	}

	get chapters(): Chapter[] {
		return chaptersStore.chapters;
	}

	get entities() {
		return entitiesStore.entities;
	}

	/** The selection's text, or while it is empty the remembered selection's. */
	get selectedText(): string {
		return this.selection.text !== '' ? this.selection.text : (this.remembered?.text ?? '');
	}

	/** The tabs with their titles ("Untitled" when a chapter is not listed). */
	get tabList(): { id: number; title: string }[] {
		return this.chapterTabs.list;
	}

	get totalWords(): number {
		return Object.values(this.counts).reduce((a, b) => a + b, 0);
	}

	// ----- loading -----

	async load(): Promise<void> {
		this.reset();
		this.readyOnce = false;
		const settings = await getSettings().catch(() => ({}));
		this.prefs = {
			leftPanelWidth: clampLeftWidth(preference(settings, 'leftPanelWidth')),
			rightPanelWidth: clampRightWidth(preference(settings, 'rightPanelWidth')),
			typewriterMode: preference(settings, 'typewriterMode'),
			disableSmartQuotes: preference(settings, 'disableSmartQuotes'),
			disableAutoCapitalize: preference(settings, 'disableAutoCapitalize'),
			editorWidth: preference(settings, 'editorWidth'),
			showChapterTabs: preference(settings, 'showChapterTabs'),
			keySoundSet: preference(settings, 'keySoundSet'),
			keySoundVolume: preference(settings, 'keySoundVolume')
		};
		setSpellLanguage(preference(settings, 'spellLanguage')).catch((err) =>
			console.warn('[spell] set language failed:', err)
		);
		setBackupInterval(preference(settings, 'backupInterval')).catch((err) =>
			console.warn('[backup] set interval failed:', err)
		);
		setKeySoundVolume(this.prefs.keySoundVolume);
		selectKeySoundSet(this.prefs.keySoundSet).catch((err) =>
			console.warn('[sounds] loading the key sounds failed:', err)
		);
		await this.jot.load();
		await this.panels.load();
		await this.loadBook();
	}

	private reset(): void {
		this.chapterTabs.clear();
		this.chapter = null;
		this.counts = {};
		this.reported = {};
		this.pendingNav = null;
		this.selectedWords = 0;
		this.notes.clear();
		this.versions.clearBranch();
	}

	/** The active book's chapters, entities, counts and saved view; opens the chapter to open. */
	async loadBook(): Promise<void> {
		try {
			this.bookId = (await getActiveBook()).id;
		} catch (err) {
			console.error('[chapters] active book failed:', err);
			this.bookId = null;
		}
		await chaptersStore.load();
		void entitiesStore.load();
		try {
			const pairs = await getAllChapterWordCounts();
			const counts: Record<number, number> = {};
			for (const [id, n] of pairs) {
				counts[id] = n;
				this.reported[id] = n;
			}
			this.counts = counts;
		} catch (err) {
			console.warn('[stats] failed to load word counts:', err);
		}
		const view = parseViewState(await this.readViewStateText());
		this.scrolls = view.scrolls;
		const id = chooseChapter(view.chapterId, this.chapters);
		if (id !== null) {
			await this.openChapter(id);
		}
		this.loaded = true;
	}

	private async readViewStateText(): Promise<string | null> {
		try {
			const own = this.bookId === null ? null : await getProjectSetting(viewStateKey(this.bookId));
			return own ?? (await getProjectSetting(VIEW_STATE_KEY));
		} catch {
			return null;
		}
	}

	async writeViewState(): Promise<void> {
		if (!this.readyOnce) {
			return;
		}
		try {
			await setProjectSetting(
				viewStateKey(this.bookId),
				serializeViewState({ chapterId: this.activeId, scrolls: this.scrolls })
			);
		} catch (err) {
			console.warn('[editor] saving the view state failed:', err);
		}
	}

	// ----- chapters and tabs -----

	/** Opens a chapter in its tab (saving a pending change of another chapter first). */
	async openChapter(id: number): Promise<void> {
		const seq = ++this.openSeq;
		if (this.autosave.pendingChapter !== null && this.autosave.pendingChapter !== id) {
			this.recountOpen();
			await this.autosave.flush();
		}
		if (this.readyOnce) {
			this.rememberScroll();
		}
		const changed = this.chapterTabs.activate(id);
		this.restoreScroll = this.scrolls[id] ?? 0;
		let chapter: Chapter | null = null;
		performance.mark('tlw-chapter-open');
		try {
			chapter = await getChapter(id);
		} catch (err) {
			showCommandError(err, 'Could not open the chapter');
		}
		if (seq !== this.openSeq) {
			return;
		}
		// Anything typed while the chapter was being fetched goes out before the editor goes.
		if (this.autosave.pendingChapter !== null) {
			this.recountOpen();
		}
		void this.autosave.flush();
		if (this.chapter?.id !== chapter?.id) {
			// The next editor reports its own branch; until then the last chapter's is not shown.
			this.notes.clear();
			this.versions.clearBranch();
		}
		this.chapter = chapter;
		this.selectedWords = 0;
		this.lastSelectionText = '';
		this.reloadNotesSoon();
		this.selection = { text: '', from: 0, to: 0 };
		this.remembered = null;
		if (changed) {
			void this.writeViewState();
		}
	}

	async closeTab(id: number): Promise<void> {
		const closed = this.chapterTabs.close(id);
		if (!closed) {
			return;
		}
		if (closed.next !== undefined) {
			await this.openChapter(closed.next);
		} else {
			await this.autosave.flush();
			this.rememberScroll();
			this.openSeq++;
			this.chapterTabs.deactivate();
			this.chapter = null;
			this.notes.clear();
			this.versions.clearBranch();
			void this.writeViewState();
		}
	}

	/** "Chapter N", N one past the number of chapters; reloads the list and opens it. */
	async addChapter(): Promise<void> {
		let id: number;
		try {
			id = await addChapter(`Chapter ${this.chapters.length + 1}`);
		} catch (err) {
			showCommandError(err, 'Could not add a chapter');
			return;
		}
		await chaptersStore.load();
		await this.openChapter(id);
	}

	/** After a chapter went to the bin: its tab closes and the list reloads. */
	async chapterRemoved(id: number): Promise<void> {
		if (this.autosave.pendingChapter === id) {
			await this.autosave.flush();
		}
		await this.closeTab(id);
	}

	// ----- editor callbacks -----

	/** A change of the chapter the editor was built for. */
	documentChanged(chapterId: number, bytes: BytesSource): void {
		this.autosave.change(chapterId, bytes);
		this.dialogue.changed();
	}

	/** Switches the dialogue highlighting of the open chapter on or off. */
	async toggleDialogue(): Promise<void> {
		this.dialogueOn = await this.dialogue.toggle();
	}

	wordCommitted(): void {
		this.typedWords++;
	}

	// The status bar's count of the open chapter when it is left before its save reported: the
	// reported count stays, so the next report's delta still holds these words.
	private recountOpen(): void {
		const editor = this.handle?.current();
		if (editor && this.chapter) {
			this.counts[this.chapter.id] = editorWordCount(editor.editor.state.doc);
		}
	}

	private async reportActivity(chapterId: number): Promise<void> {
		const editor = this.handle?.current();
		if (!editor || this.chapter?.id !== chapterId) {
			return;
		}
		const count = editorWordCount(editor.editor.state.doc);
		const delta = count - (this.reported[chapterId] ?? 0);
		this.counts[chapterId] = count;
		this.reported[chapterId] = count;
		if (delta !== 0) {
			try {
				await logWritingActivity(chapterId, count, this.totalWords, delta);
			} catch (err) {
				console.error('[stats] log failed:', err);
			}
		}
		if (this.typedWords > 0) {
			const n = this.typedWords;
			this.typedWords = 0;
			try {
				await logTypedWords(n);
			} catch (err) {
				console.error('[stats] typed log failed:', err);
			}
		}
	}

	/** The selection's word count, 120 ms after its text last changed. */
	selectionChanged(text: string, from = 0, to = 0): void {
		const sel = text.trim() === '' ? null : { from, to };
		if (sel?.from !== this.highlightSelection?.from || sel?.to !== this.highlightSelection?.to) {
			this.highlightSelection = sel;
		}
		if (text === this.lastSelectionText) {
			return;
		}
		this.lastSelectionText = text;
		if (this.selectionTimer !== null) {
			clearTimeout(this.selectionTimer);
		}
		this.selectionTimer = setTimeout(() => {
			this.selectionTimer = null;
			if (text.trim() === '') {
				this.selectedWords = 0;
				return;
			}
			countWords(text)
				.then((n) => {
					if (this.lastSelectionText === text) {
						this.selectedWords = n;
					}
				})
				.catch((err) => console.warn('[statusbar] selection word count failed:', err));
		}, SELECTION_COUNT_DELAY_MS);
	}

	/** Every transaction: the selection, the remembered one and the cursor signals. */
	selectionMoved(text: string, from: number, to: number): void {
		this.selection = { text, from, to };
		if (text.trim() !== '') {
			this.remembered = { text, from, to };
		}
		this.cursorPos = from;
		if (this.cursorTimer !== null) {
			clearTimeout(this.cursorTimer);
		}
		this.cursorTimer = setTimeout(() => {
			this.cursorTimer = null;
			this.cursorMoveTrigger++;
		}, CURSOR_MOVE_DELAY_MS);
	}

	/** Anchors of the remembered selection for a pinned excerpt; null without one or an editor. */
	createNotePositions(): { yStart: Uint8Array; yEnd: Uint8Array } | null {
		const r = this.remembered;
		return r ? (this.handle?.current()?.createRelativePositions(r.from, r.to) ?? null) : null;
	}

	/** Forgets the remembered selection and collapses the editor's. */
	clearSelection(): void {
		this.remembered = null;
		this.handle?.current()?.clearSelection();
	}

	/** The editor of the open chapter is ready: run the pending navigation or restore the scroll. */
	async editorReady(): Promise<void> {
		const first = !this.readyOnce;
		this.readyOnce = true;
		this.seedReported();
		void this.notes.load();
		await nextFrame();
		await nextFrame();
		const nav = this.pendingNav;
		if (nav && nav.chapterId === this.activeId) {
			this.pendingNav = null;
			this.runNavigation(nav);
		} else {
			const scroller = this.handle?.scroller();
			if (scroller) {
				const max = Math.max(0, scroller.scrollHeight - scroller.clientHeight);
				scroller.scrollTop = Math.min(this.restoreScroll, max);
			}
		}
		if (first) {
			void this.writeViewState();
		}
		// A newly built editor carries no marks: highlight the chapter it shows.
		void this.dialogue.recompute();
	}

	// A chapter the book's counts did not hold (one back from the bin, say) starts from the text it
	// opens with: otherwise its first report would count the whole chapter as written today.
	private seedReported(): void {
		const editor = this.handle?.current();
		const id = this.chapter?.id;
		if (!editor || id === undefined || this.reported[id] !== undefined) {
			return;
		}
		const count = editorWordCount(editor.editor.state.doc);
		this.reported[id] = count;
		this.counts[id] = count;
	}

	/** The scroll container moved: 250 ms after it settles the offset is stored. */
	scrolled(): void {
		if (!this.readyOnce) {
			return;
		}
		this.scrollSave.schedule();
	}

	private rememberScroll(): void {
		const scroller = this.handle?.scroller();
		if (scroller && this.activeId !== null && this.chapter?.id === this.activeId) {
			this.scrolls[this.activeId] = Math.round(scroller.scrollTop);
		}
	}

	// ----- navigation -----

	navigate(req: NavigationRequest): void {
		if (!this.chapters.some((c) => c.id === req.chapterId)) {
			return;
		}
		if (this.activeId !== req.chapterId || this.chapter?.id !== req.chapterId) {
			this.pendingNav = req;
			void this.openChapter(req.chapterId);
			return;
		}
		void nextFrame().then(() => this.runNavigation(req));
	}

	/** Selects the requested text; answers whether something was selected. */
	runNavigation(req: NavigationRequest): boolean {
		const editor = this.handle?.current();
		if (!editor) {
			return false;
		}
		const range = this.rangeFor(editor, req);
		if (!range) {
			return false;
		}
		editor.select(range.from, range.to);
		this.handle?.revealSelection();
		return true;
	}

	private rangeFor(
		editor: ChapterEditor,
		req: NavigationRequest
	): { from: number; to: number } | null {
		const pos = req.position;
		if (pos !== null && typeof pos === 'object') {
			return { from: pos.pmFrom, to: pos.pmTo };
		}
		if (!req.searchText) {
			return null;
		}
		const plain = editor.plainText();
		const hit = findNearestMatch(
			plain.text,
			req.searchText,
			typeof pos === 'number' ? pos : 0,
			req
		);
		return hit ? editorRange(plain, hit.start, hit.end) : null;
	}

	/** Opens the chapter, finds and selects the text, and replaces it; answers whether it did. */
	async replaceText(req: NavigationRequest, replacement: string): Promise<boolean> {
		if (!req.searchText) {
			return false;
		}
		if (this.activeId !== req.chapterId) {
			await this.openChapter(req.chapterId);
		}
		await new Promise((r) => setTimeout(r, 250));
		if (!this.runNavigation(req)) {
			return false;
		}
		await new Promise((r) => setTimeout(r, 100));
		return this.handle?.current()?.replaceCurrentSelection(replacement) ?? false;
	}

	// ----- book, page and window -----

	async bookChanged(): Promise<void> {
		await this.autosave.flush();
		this.rememberScroll();
		await this.writeViewState();
		this.openSeq++;
		this.reset();
		this.readyOnce = false;
		await this.loadBook();
	}

	/** Saves what is pending (leaving the page, hiding it, closing the window). */
	async flush(): Promise<void> {
		await Promise.all([this.autosave.flush(), this.jot.flush(), this.notes.flush()]);
	}

	async leave(): Promise<void> {
		const saving = this.autosave.flush();
		this.rememberScroll();
		await Promise.all([
			saving,
			this.jot.flush(),
			this.notes.flush(),
			this.writeViewState(),
			this.panels.write()
		]);
	}

	/**
	 * Forgets the project left (after `leave` wrote what was pending): its timers, tabs, chapter,
	 * counts, panel state and jot pad. The widths and preferences are the application's and stay.
	 */
	forget(): void {
		for (const timer of [this.selectionTimer, this.cursorTimer, this.notesTimer]) {
			clearProjectTimeout(timer);
		}
		this.selectionTimer = null;
		this.cursorTimer = null;
		this.notesTimer = null;
		this.scrollSave.cancel();
		this.autosave.cancel();
		this.panels.forget();
		this.jot.forget();
		this.openSeq++;
		this.reset();
		this.loaded = false;
		this.readyOnce = false;
		this.bookId = null;
		this.dialogueOn = false;
		this.highlightSelection = null;
		this.selection = { text: '', from: 0, to: 0 };
		this.remembered = null;
		this.cursorPos = 0;
		this.lastSelectionText = '';
		this.typedWords = 0;
	}

	// ----- side panels -----

	showPanelTab(tab: PanelTabId): void {
		this.panels.showTab(tab);
	}

	/** The right panel's tab as shown: "branch" while that tab is up. */
	get shownTab(): PanelTabId | 'branch' {
		return this.panels.shownTab;
	}

	/** A tab chosen in the right panel. */
	selectTab(tab: PanelTabId | 'branch'): void {
		this.panels.selectTab(tab);
	}

	panelChanged(): void {
		this.panels.changed();
	}

	writePanelState(): Promise<void> {
		return this.panels.write();
	}

	dragLeft(x: number): void {
		this.panels.dragLeft(x);
	}

	dragRight(windowWidth: number, x: number): void {
		this.panels.dragRight(windowWidth, x);
	}

	/** The arrow keys on a handle: a width changed by `delta` pixels, kept like a drag. */
	nudge(side: 'left' | 'right', delta: number): void {
		this.panels.nudge(side, delta);
	}

	/** 300 ms after a drag ends both widths are written to the settings. */
	dragEnded(): void {
		this.panels.dragEnded();
	}

	// ----- notes and the jot pad -----

	private reloadNotesSoon(): void {
		if (this.notesTimer !== null) {
			clearTimeout(this.notesTimer);
		}
		this.notesTimer = setTimeout(() => {
			this.notesTimer = null;
			void this.notes.load();
		}, NOTES_RELOAD_DELAY_MS);
	}

	/** The jot pad's text changed: stored 500 ms after the last change. */
	jotChanged(html: string): void {
		this.jot.changed(html);
	}

	/** Stores a pending jot pad text now. */
	flushJot(): Promise<void> {
		return this.jot.flush();
	}

	/** The jot pad's scroll offset, kept in the panel state. */
	jotScrolled(offset: number): void {
		this.jot.scrolled(offset);
	}

	// ----- versions and the branch -----

	/** Saves the open chapter's pending change now. */
	private async flushChapter(): Promise<void> {
		if (this.autosave.pendingChapter !== null) {
			this.recountOpen();
		}
		await this.autosave.flush();
	}

	// Builds the editor again from the stored text of the open chapter (a version became live).
	private async reloadChapter(chapterId: number): Promise<void> {
		if (this.activeId !== chapterId) {
			return;
		}
		this.rememberScroll();
		this.restoreScroll = this.scrolls[chapterId] ?? 0;
		const seq = ++this.openSeq;
		this.chapter = null;
		this.notes.clear();
		await tick();
		const chapter = await getChapter(chapterId);
		if (seq === this.openSeq) {
			this.chapter = chapter;
			this.reloadNotesSoon();
		}
	}

	createVersion(chapterId: number): Promise<void> {
		return this.versions.createVersion(chapterId);
	}

	promoteVersion(chapterId: number, versionId: number): Promise<void> {
		return this.versions.promoteVersion(chapterId, versionId);
	}

	branchChanged(report: BranchReport): void {
		this.versions.branchChanged(report);
	}

	// ----- editor menu actions -----

	async addToKanban(text: string): Promise<void> {
		const chapter = this.chapter;
		if (!chapter) {
			return;
		}
		try {
			await addChapterPlanningNote(chapter.id, '', text.trim());
			showToast(`Added to \u201c${chapter.title}\u201d Kanban`, 'success');
			// The notes panel lists the chapter's planning notes: it shows the new one at once.
			if (this.chapter?.id === chapter.id) {
				await this.notes.load();
			}
		} catch (err) {
			console.error('[kanban] add planning note from editor failed:', err);
			showToast('Could not add to Kanban', 'error');
		}
	}
}

export const workspace = new WorkspaceStore();
// The page wrote its view and panel state when it went; what may still wait is written here.
onLeaveProject({ flush: () => workspace.flush(), reset: () => workspace.forget() });
