// The chapter editor of the editor pane: one Tiptap editor bound to one chapter's Yjs document,
// built per chapter and destroyed on the next switch. It reports every change as the encoded
// document and saves nothing itself. The pane component mounts it; this module builds the editor
// and wires the behaviours, each in its own module:
//   marks.ts          entity, spelling and debug marks; a press on an entity mark
//   note-markers.ts   note markers and their highlights
//   state-markers.ts  state markers and their colours
//   branch-review.ts  the branch: tracked changes, their review, the hidden branch's guard
//   typewriter.ts     typewriter scrolling (scroll.ts: bringing a position into view)
//   positions.ts      relative positions, marker positions; selection.ts: text and selection
//   undo.ts           undo and redo; scan.ts: when the decorating passes run
//   caret-watch.ts    the caret-jump diagnostic; lifetime.ts: timers that end with the editor
import { Editor, Extension, type AnyExtension } from '@tiptap/core';
import { Placeholder } from '@tiptap/extensions';
import type { Plugin, Transaction } from '@tiptap/pm/state';
import type { Node as PMNode } from '@tiptap/pm/model';
import { ySyncPlugin, yUndoPlugin } from '@tiptap/y-tiptap';
import type * as Y from 'yjs';
import {
	createChapterDoc,
	destroyChapterDoc,
	encodeChapterDoc,
	type StoredBytes
} from './chapter-doc';
import { chapterExtensions } from './kit';
import { commentHighlightKey } from './extensions/note-marker/plugin';
import { plainTextWithMap, type PlainText } from './plain-text';
import type { ChangeGroup } from './branch';
import type { NoteMarker } from '$lib/notes/notes';
import type { EntityMark } from '$lib/entities/marks';
import { isSoundKey, isWordCommit, keySoundFor } from './typing';
import { spellCheckKey, spellCheckPlugin } from './spell-plugin';
import type { SpellMark } from '$lib/words/spell';
import { Lifetime, type EditorHost } from './lifetime';
import {
	decorationSlotPlugins,
	decorationSlotsKey,
	Marks,
	type DecorationSlot,
	type EntityMarkHit
} from './marks';
import { NoteMarkers } from './note-markers';
import { StateMarkers, stateColorsKey } from './state-markers';
import { BranchReview, type BranchReport, type BranchStore } from './branch-review';
import { Typewriter } from './typewriter';
import { CaretWatch } from './caret-watch';
import { ScanSchedule } from './scan';
import { createRelativePositions, resolveRelativePositions } from './positions';
import {
	caretPos,
	collapseSelection,
	replaceSelection,
	replaceWithPlain,
	selectRange,
	textBetween
} from './selection';
import { canRedo, canUndo, redoIn, undoIn, undoKeys } from './undo';
import { caretTop } from './scroll';

export type { BranchReport, BranchStore };

export const PLACEHOLDER = 'Begin writing...';

/** The Yjs binding, undo and redo, the decoration slots, and the plugins of the behaviours. */
function bridgeExtension(fragment: Y.XmlFragment, plugins: () => Plugin[]): AnyExtension {
	return Extension.create({
		name: 'entityHighlightBridge',
		addKeyboardShortcuts() {
			return undoKeys(() => this.editor.state);
		},
		addProseMirrorPlugins() {
			return [
				ySyncPlugin(fragment),
				yUndoPlugin(),
				...decorationSlotPlugins(),
				spellCheckPlugin(),
				...plugins()
			];
		}
	});
}

export interface EditorPrefs {
	typewriterMode: boolean;
	disableSmartQuotes: boolean;
	disableAutoCapitalize: boolean;
}

export interface EditorCallbacks {
	/** A change; `bytes` encodes the whole document when called (the saves call it, not every key). */
	onchange?: (bytes: () => Uint8Array) => void;
	onready?: () => void;
	onwordcommit?: () => void;
	onselectionchange?: (text: string, from: number, to: number) => void;
	onstatemarkerselect?: (stateId: number | null) => void;
	oncommentclick?: (commentId: number) => void;
	onstateclick?: (stateId: number, stateType: string) => void;
	/** A press on an entity mark (any button); `modifier` when Ctrl or Cmd was held. */
	onentityclick?: (entityId: number, entityName: string, modifier: boolean) => void;
	/** A typing sound to play ("stroke", "space", "return"). */
	onsound?: (sound: string) => void;
	/** The branch, its change groups and the mode changed; `opened` when it was just stamped. */
	onbranchchange?: (report: BranchReport) => void;
	/** A message for the author (an edit the hidden branch refused). */
	onnotice?: (message: string) => void;
}

/**
 * The passes that decorate the text (the entity scan, the spelling check) plug in here. The pane
 * runs `scan` at start, 400 ms after the last change and on `rescan`; a pass compares
 * `scanGeneration` before and after its answer and drops an answer that is out of date.
 */
export interface ScanHooks {
	scan?: (editor: ChapterEditor) => void;
	clearSpellCache?: () => void;
}

export interface BuildOptions {
	element: HTMLElement;
	bytes: StoredBytes | null;
	prefs: EditorPrefs;
	callbacks: EditorCallbacks;
	/** The scroll container, for typewriter mode. */
	scroller: () => HTMLElement | null;
	scanHooks?: ScanHooks;
	/** True when the editor replaces another chapter's (the first scan then waits 100 ms, not 50). */
	switched?: boolean;
	now?: () => number;
	/** The chapter row shown, whose branch is loaded from `branchStore`. */
	chapterId?: number | null;
	branchStore?: BranchStore;
}

/** One chapter's editor. The constructor throws when the stored bytes cannot be read. */
export class ChapterEditor {
	readonly editor: Editor;
	readonly doc: Y.Doc;
	readonly fragment: Y.XmlFragment;
	private readonly cb: EditorCallbacks;
	private readonly scanHooks: ScanHooks | undefined;
	private readonly life = new Lifetime();
	private readonly host: EditorHost;
	private readonly marks: Marks;
	private readonly notes: NoteMarkers;
	private readonly states: StateMarkers;
	private readonly branch: BranchReview;
	private readonly typewriter: Typewriter;
	private readonly caretWatch: CaretWatch;
	private readonly scans: ScanSchedule;
	private readySent = false;
	// Encoding a long chapter takes milliseconds, so a change hands out a way to encode it, and the
	// save encodes once when it goes. Destroying the editor encodes what was changed, so the last
	// change still saves its bytes after the document is gone.
	private changes = 0;
	private encoded: { at: number; bytes: Uint8Array } | null = null;
	private finalBytes: Uint8Array | null = null;
	private readonly bytesNow = (): Uint8Array => {
		if (this.life.ended) {
			if (!this.finalBytes) {
				throw new Error('the chapter document is closed');
			}
			return this.finalBytes;
		}
		if (this.encoded?.at !== this.changes) {
			this.encoded = { at: this.changes, bytes: encodeChapterDoc(this.doc) };
		}
		return this.encoded.bytes;
	};
	private onDocUpdate = () => {
		if (!this.life.ended) {
			this.changes++;
			this.scans.changed();
			this.cb.onchange?.(this.bytesNow);
		}
	};

	constructor(opts: BuildOptions) {
		const cb = opts.callbacks;
		this.cb = cb;
		this.scanHooks = opts.scanHooks;
		const now = opts.now ?? (() => performance.now());
		// The behaviours read the editor when they act, so they exist before it (two give it plugins).
		this.host = {
			editor: () => this.editor,
			life: this.life,
			scroller: opts.scroller,
			now
		};
		this.marks = new Marks(this.host, (id, name, modifier) =>
			cb.onentityclick?.(id, name, modifier)
		);
		this.notes = new NoteMarkers(this.host, (id) => cb.oncommentclick?.(id));
		this.states = new StateMarkers(this.host, (id, type) => cb.onstateclick?.(id, type));
		this.branch = new BranchReview(this.host, {
			chapterId: opts.chapterId ?? null,
			store: opts.branchStore,
			onchange: (report) => cb.onbranchchange?.(report),
			onnotice: (message) => cb.onnotice?.(message)
		});
		this.typewriter = new Typewriter(this.host, opts.prefs.typewriterMode);
		this.caretWatch = new CaretWatch(now);
		const scan = opts.scanHooks?.scan;
		this.scans = new ScanSchedule(this.life, scan ? () => scan(this) : undefined);

		const { doc, fragment } = createChapterDoc(opts.bytes);
		this.doc = doc;
		this.fragment = fragment;
		try {
			this.editor = new Editor({
				element: opts.element,
				extensions: [
					...chapterExtensions({
						disableSmartQuotes: opts.prefs.disableSmartQuotes,
						disableAutoCapitalize: opts.prefs.disableAutoCapitalize
					}),
					Placeholder.configure({ placeholder: PLACEHOLDER }),
					bridgeExtension(fragment, () => [this.states.plugin(), this.branch.plugin()])
				],
				editorProps: {
					attributes: { class: 'prose-editor', spellcheck: 'false' },
					handleKeyDown: (view, event) => {
						this.keyDown(event);
						return false;
					},
					handleDOMEvents: {
						mousedown: (view, event) => {
							this.caretWatch.mouse();
							return this.marks.press(event);
						}
					}
				}
			});
		} catch (err) {
			destroyChapterDoc(doc);
			throw err;
		}
		this.branch.start();
		doc.on('update', this.onDocUpdate);
		this.editor.on('transaction', ({ transaction }) => this.transaction(transaction));
		this.notes.listen(this.editor.view.dom);
		this.states.listen(this.editor.view.dom);
		this.life.later(() => this.notes.refresh(), 0);
		this.clearSpellCache();
		this.scans.after(opts.switched ? 100 : 50);
		this.life.frame(() => this.ready());
	}

	/** True once the editor is destroyed. */
	get closed(): boolean {
		return this.life.ended;
	}

	/** Raised on every document change. */
	get scanGeneration(): number {
		return this.scans.generation;
	}

	/** Runs the decorating passes now. */
	rescan(): void {
		this.scans.run();
	}

	clearSpellCache(): void {
		this.scanHooks?.clearSpellCache?.();
	}

	/** Raises `onready` once per build. */
	ready(): void {
		if (!this.readySent && !this.life.ended) {
			this.readySent = true;
			// For the benchmarks: the time from a chapter's fetch to its editor being ready.
			performance.mark('tlw-editor-ready');
			this.cb.onready?.();
		}
	}

	private keyDown(event: KeyboardEvent): void {
		this.caretWatch.key(event.key);
		if (isWordCommit(this.editor.state, event.key)) {
			this.cb.onwordcommit?.();
		}
		if (this.cb.onsound && isSoundKey(event)) {
			const before = caretTop(this.editor);
			this.life.frame(() => {
				const after = caretTop(this.editor);
				const drop = before !== null && after !== null ? after - before : 0;
				this.cb.onsound?.(keySoundFor(event.key, drop));
			});
		}
	}

	private transaction(tr: Transaction): void {
		if (this.life.ended) {
			return;
		}
		const onlyDecorations =
			!tr.docChanged &&
			!tr.selectionSet &&
			(tr.getMeta(decorationSlotsKey) !== undefined ||
				tr.getMeta(commentHighlightKey) !== undefined ||
				tr.getMeta(spellCheckKey) !== undefined ||
				tr.getMeta(stateColorsKey) !== undefined);
		if (onlyDecorations) {
			return;
		}
		const { from, to, empty } = this.editor.state.selection;
		this.cb.onselectionchange?.(this.getTextBetween(from, to), from, to);
		this.cb.onstatemarkerselect?.(this.states.selected());
		this.caretWatch.transaction(tr, empty ? from : null, this.editor.view);
		this.typewriter.transaction(tr);
		if (tr.docChanged) {
			this.life.later(() => this.notes.refresh(), 50);
			if (this.branch.active) {
				this.branch.recount();
			}
		}
	}

	setTypewriter(on: boolean): void {
		this.typewriter.set(on);
	}

	// ----- text, selection and positions -----

	plainText(): PlainText {
		return plainTextWithMap(this.editor.state.doc);
	}

	getTextBetween(from: number, to: number): string {
		return textBetween(this.editor, from, to);
	}

	canUndo(): boolean {
		return canUndo(this.editor.state);
	}

	canRedo(): boolean {
		return canRedo(this.editor.state);
	}

	undo(): void {
		undoIn(this.editor.state);
	}

	redo(): void {
		redoIn(this.editor.state);
	}

	createRelativePositions(
		from: number,
		to: number
	): { yStart: Uint8Array; yEnd: Uint8Array } | null {
		return createRelativePositions(this.editor.state, this.fragment, from, to);
	}

	resolveRelativePositions(
		yStart: StoredBytes,
		yEnd: StoredBytes
	): { from: number; to: number } | null {
		return resolveRelativePositions(this.editor.state, this.doc, this.fragment, yStart, yEnd);
	}

	/** Replaces the selection with `text` (an empty text deletes); false when it is empty. */
	replaceCurrentSelection(text: string): boolean {
		return replaceSelection(this.editor, text);
	}

	/** Collapses the selection to its end. */
	clearSelection(): void {
		collapseSelection(this.editor);
	}

	select(from: number, to: number): void {
		selectRange(this.editor, from, to);
	}

	/** The caret's position, or null while a range is selected. */
	caret(): number | null {
		return caretPos(this.editor);
	}

	/** Replaces [from, to] with `text` as one plain text node, none of the old formatting kept. */
	replaceWithPlain(from: number, to: number, text: string): void {
		replaceWithPlain(this.editor, from, to, text);
	}

	// ----- marks -----

	/** Fills one decoration slot with ranges and classes (the debug slot, the entity scan). */
	setDecorations(
		slot: DecorationSlot,
		ranges: { from: number; to: number; className: string }[]
	): void {
		this.marks.setDecorations(slot, ranges);
	}

	setDebugDecorations(ranges: { from: number; to: number; className: string }[]): void {
		this.marks.setDecorations('debug', ranges);
	}

	/** Replaces every entity mark at once; between scans the marks follow the edits. */
	setEntityMarks(marks: EntityMark[]): void {
		this.marks.setEntityMarks(marks);
	}

	/** Replaces every spell mark at once; the next edit drops them. */
	setSpellMarks(marks: SpellMark[]): void {
		this.marks.setSpellMarks(marks);
	}

	/** True when a spell mark lies in or touches [from, to]. */
	spellMarkTouches(from: number, to: number): boolean {
		return this.marks.spellMarkTouches(from, to);
	}

	/** The live document, for the spell step. */
	spellDoc(): PMNode {
		return this.editor.state.doc;
	}

	/** The entity marks drawn now, with their current ranges. */
	entityMarksIn(from: number, to: number): EntityMarkHit[] {
		return this.marks.entityMarksIn(from, to);
	}

	/** The mark overlapping [from, to) (a mention), or null. */
	entityMarkOverlapping(from: number, to: number): EntityMarkHit | null {
		return this.marks.entityMarkOverlapping(from, to);
	}

	// ----- note markers -----

	setActiveComment(commentId: number | null): void {
		this.notes.setActive(commentId);
	}

	insertNoteMarker(pos: number, commentId: number, highlightLen: number): void {
		this.notes.insert(pos, commentId, highlightLen);
	}

	removeNoteMarker(commentId: number): void {
		this.notes.remove(commentId);
	}

	moveNoteMarker(commentId: number, pos: number, highlightLen: number): void {
		this.notes.move(commentId, pos, highlightLen);
	}

	getNoteMarkerPositions(): Map<number, number> {
		return this.notes.positions();
	}

	/** Every note marker in document order, with its highlight length. */
	noteMarkers(): NoteMarker[] {
		return this.notes.list();
	}

	/** Puts the caret right after the note's marker and scrolls it to a third of the view. */
	scrollToNoteMarker(commentId: number): void {
		this.notes.scrollTo(commentId);
	}

	// ----- state markers -----

	insertStateMarker(pos: number, stateId: number, stateType: string): void {
		this.states.insert(pos, stateId, stateType);
	}

	removeStateMarker(stateId: number): void {
		this.states.remove(stateId);
	}

	moveStateMarker(stateId: number, pos: number): void {
		this.states.move(stateId, pos);
	}

	/** Selects the state marker node, focuses the editor and scrolls it to a third of the view;
	 *  false when the document holds no such marker. */
	selectStateMarker(stateId: number): boolean {
		return this.states.select(stateId);
	}

	deselectStateMarker(): void {
		this.states.deselect();
	}

	getStateMarkerPositions(): Map<number, number> {
		return this.states.positions();
	}

	/** The entity colour of each state marker, by marker id. */
	setStateColors(colors: Record<number, string>): void {
		this.states.setColors(colors);
	}

	// ----- the branch -----

	get branchState(): BranchReview['state'] {
		return this.branch.state;
	}

	/** The branch panel's entries (none without a branch). */
	changeGroups(): ChangeGroup[] {
		return this.branch.changeGroups();
	}

	/** Starts a branch named `name` (blank: "Untitled branch"), shown, with edits tracked. */
	stampBranch(name: string): void {
		this.branch.stamp(name);
	}

	/** Shows a hidden branch or hides a shown one. */
	toggleBranch(): void {
		this.branch.toggle();
	}

	/** Selects the first range of a change and scrolls it to a third of the view. */
	branchGoTo(changeId: string): void {
		this.branch.goTo(changeId);
	}

	/** Applies the changes ("Push to main") and flashes what they brought in. */
	branchAccept(changeIds: string[]): void {
		this.branch.accept(changeIds);
	}

	/** Undoes the changes ("Discard"). */
	branchReject(changeIds: string[]): void {
		this.branch.reject(changeIds);
	}

	branchAcceptAll(): void {
		this.branch.acceptAll();
	}

	branchRejectAll(): void {
		this.branch.rejectAll();
	}

	destroy(): void {
		if (this.life.ended) {
			return;
		}
		if (this.changes > 0) {
			this.finalBytes = this.bytesNow();
		}
		this.life.end();
		this.doc.off('update', this.onDocUpdate);
		this.editor.destroy();
		destroyChapterDoc(this.doc);
	}
}
