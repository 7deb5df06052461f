// The chapter editor of the editor pane: one Tiptap editor bound to one chapter's Yjs document,
// built per chapter and destroyed on the next switch. It reports every change as the encoded
// document and saves nothing itself. The pane component mounts it; this module holds the logic.
import { Editor, Extension, type AnyExtension } from '@tiptap/core';
import { Placeholder } from '@tiptap/extensions';
import {
	NodeSelection,
	Plugin,
	PluginKey,
	TextSelection,
	type Transaction
} from '@tiptap/pm/state';
import type { Node as PMNode } from '@tiptap/pm/model';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import {
	absolutePositionToRelativePosition,
	redo,
	relativePositionToAbsolutePosition,
	undo,
	ySyncPlugin,
	ySyncPluginKey,
	yUndoPlugin,
	yUndoPluginKey
} from '@tiptap/y-tiptap';
import * as Y from 'yjs';
import {
	createChapterDoc,
	destroyChapterDoc,
	encodeChapterDoc,
	type StoredBytes
} from './chapter-doc';
import { chapterExtensions } from './kit';
import { setCommentHighlights, commentHighlightKey } from './extensions/note-marker/plugin';
import { STATE_MARKER_EXPLICIT_DELETE } from './extensions/state-marker/plugin';
import { plainTextWithMap, type PlainText } from './plain-text';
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
import type { NoteMarker } from '$lib/notes/notes';
import type { EntityMark } from '$lib/entities/marks';
import { isSoundKey, isWordCommit, keySoundFor } from './typing';
import {
	spellCheckKey,
	spellCheckPlugin,
	spellDecorations,
	spellMarkTouches
} from './spell-plugin';
import type { SpellMark } from '$lib/words/spell';
import { listen } from '$lib/events';

export const AUTHOR = { id: 'author', name: 'You', color: '#367d2b' } as const;
export const PLACEHOLDER = 'Begin writing...';

/** Slots of decorations other features fill: entity mentions, spelling errors, debug ranges. */
export type DecorationSlot = 'entity' | 'spell' | 'debug';

/** The meta key of a transaction that fills a slot: `{ slot, set }`. */
export const decorationSlotsKey = new PluginKey<DecorationSet>('decorationSlots');

const SLOTS: readonly DecorationSlot[] = ['entity', 'spell', 'debug'];
const slotKeys = new Map(SLOTS.map((slot) => [slot, new PluginKey<DecorationSet>(`slot-${slot}`)]));

// One plugin per slot, each handing the view its own set: a set mapped through an edit shares
// every untouched part with the one before, so the view redraws only what the edit touched (a set
// rebuilt from all slots on each keystroke made the view compare every mark of the chapter).
function decorationSlotPlugins(): Plugin<DecorationSet>[] {
	return SLOTS.map(
		(slot) =>
			new Plugin<DecorationSet>({
				key: slotKeys.get(slot),
				state: {
					init: () => DecorationSet.empty,
					apply(tr, old) {
						const meta = tr.getMeta(decorationSlotsKey) as
							{ slot: DecorationSlot; set: DecorationSet } | undefined;
						if (meta?.slot === slot) {
							return meta.set;
						}
						return tr.docChanged ? old.map(tr.mapping, tr.doc) : old;
					}
				},
				props: {
					decorations(state) {
						return slotKeys.get(slot)!.getState(state);
					}
				}
			})
	);
}

/** An entity mark as drawn in the live document. */
export interface EntityMarkHit {
	from: number;
	to: number;
	entityId: number;
	entityName: string;
	color: string;
}

/** A short pulse over a clicked mark in the entity's colour, removed after 550 ms. */
function flashMark(el: Element, color: string): void {
	const r = el.getBoundingClientRect();
	const o = document.createElement('div');
	o.className = 'entity-mark-flash';
	Object.assign(o.style, {
		position: 'fixed',
		left: `${r.left - 2}px`,
		top: `${r.top - 2}px`,
		width: `${r.width + 4}px`,
		height: `${r.height + 4}px`,
		borderRadius: '3px',
		background: color,
		opacity: '0.45',
		zIndex: '2147483647',
		pointerEvents: 'none',
		transition: 'transform 0.45s ease-out, opacity 0.45s ease-out'
	});
	document.body.appendChild(o);
	requestAnimationFrame(() => {
		o.style.transform = 'scale(1.35, 1.7)';
		o.style.opacity = '0';
	});
	setTimeout(() => o.remove(), 550);
}

export interface StateColors {
	colors: Record<number, string>;
	version: number;
}

const stateColorsKey = new PluginKey('stateColors');

/** Each state marker shown gets its entity's colour as the CSS variable "--state-color". */
function stateColorsPlugin(source: () => StateColors): Plugin {
	let cache: { doc: PMNode; version: number; set: DecorationSet } | null = null;
	return new Plugin({
		key: stateColorsKey,
		props: {
			decorations(state) {
				const { colors, version } = source();
				if (cache && cache.doc === state.doc && cache.version === version) {
					return cache.set;
				}
				const decos: Decoration[] = [];
				state.doc.descendants((node, pos) => {
					if (node.type.name === 'stateMarker') {
						const color = colors[Number(node.attrs.stateId)];
						if (color) {
							// The colour goes into a style attribute: no way out of the declaration.
							const safe = color.replace(/[;{}<>"\n\r]/g, '').trim();
							decos.push(
								Decoration.node(pos, pos + node.nodeSize, { style: `--state-color: ${safe}` })
							);
						}
					}
					return node.isBlock;
				});
				cache = { doc: state.doc, version, set: DecorationSet.create(state.doc, decos) };
				return cache.set;
			}
		}
	});
}

const branchGuardKey = new PluginKey('branchGuard');

/** Refuses the transactions `allow` turns down (the hidden branch's guard). */
function branchGuardPlugin(allow: (tr: Transaction) => boolean): Plugin {
	return new Plugin({ key: branchGuardKey, filterTransaction: (tr) => allow(tr) });
}

/** Undo and redo through the Yjs undo manager, the Yjs binding, and the decoration slots. */
function bridgeExtension(
	fragment: Y.XmlFragment,
	stateColors: () => StateColors,
	allow: (tr: Transaction) => boolean
): AnyExtension {
	return Extension.create({
		name: 'entityHighlightBridge',
		addKeyboardShortcuts() {
			return {
				'Mod-z': () => undo(this.editor.state) ?? false,
				'Mod-y': () => redo(this.editor.state) ?? false,
				'Mod-Shift-z': () => redo(this.editor.state) ?? false
			};
		},
		addProseMirrorPlugins() {
			return [
				ySyncPlugin(fragment),
				yUndoPlugin(),
				...decorationSlotPlugins(),
				spellCheckPlugin(),
				stateColorsPlugin(stateColors),
				branchGuardPlugin(allow)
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

export interface CursorJump {
	from: number;
	to: number;
	composing: boolean;
	sinceTypingMs: number;
	at: string;
}

declare global {
	interface Window {
		__tlwCursorJumps?: CursorJump[];
	}
}

const NAV_KEYS = new Set([
	'ArrowLeft',
	'ArrowRight',
	'ArrowUp',
	'ArrowDown',
	'Home',
	'End',
	'PageUp',
	'PageDown'
]);

/**
 * The passes that decorate the text (the entity scan, the spelling check) plug in here. The pane
 * runs `scan` at start, 400 ms after the last change and on `rescan`; a pass compares
 * `scanGeneration` before and after its answer and drops an answer that is out of date.
 */
export interface ScanHooks {
	scan?: (editor: ChapterEditor) => void;
	clearSpellCache?: () => void;
}

export const SCAN_DELAY_MS = 400;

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
	private readonly now: () => number;
	private timers = new Set<ReturnType<typeof setTimeout>>();
	private stopClicks: (() => void)[] = [];
	private frames = new Set<number>();
	private readySent = false;
	private destroyed = false;
	private lastTypingAt = -Infinity;
	private lastNavAt = -Infinity;
	private lastMouseAt = -Infinity;
	private prevCaret: number | null = null;
	private typewriter: boolean;
	private stateColors: StateColors = { colors: {}, version: 0 };
	// Encoding a long chapter takes milliseconds, so a change hands out a way to encode it, and the
	// save encodes once when it goes. Destroying the editor encodes what was changed, so the last
	// change still saves its bytes after the document is gone.
	private changes = 0;
	private encoded: { at: number; bytes: Uint8Array } | null = null;
	private finalBytes: Uint8Array | null = null;
	private readonly bytesNow = (): Uint8Array => {
		if (this.destroyed) {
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
		if (!this.destroyed) {
			this.changes++;
			this.scanGeneration++;
			this.cb.onchange?.(this.bytesNow);
			this.scheduleScan(SCAN_DELAY_MS);
		}
	};
	/** True once the editor is destroyed. */
	get closed(): boolean {
		return this.destroyed;
	}

	/** Raised on every document change. */
	scanGeneration = 0;
	private scanTimer: ReturnType<typeof setTimeout> | null = null;

	private scheduleScan(ms: number): void {
		if (!this.opts.scanHooks?.scan) {
			return;
		}
		if (this.scanTimer !== null) {
			clearTimeout(this.scanTimer);
			this.timers.delete(this.scanTimer);
		}
		const t = setTimeout(() => {
			this.timers.delete(t);
			this.scanTimer = null;
			if (!this.destroyed) {
				this.rescan();
			}
		}, ms);
		this.scanTimer = t;
		this.timers.add(t);
	}

	/** Runs the decorating passes now. */
	rescan(): void {
		this.opts.scanHooks?.scan?.(this);
	}

	clearSpellCache(): void {
		this.opts.scanHooks?.clearSpellCache?.();
	}

	constructor(private readonly opts: BuildOptions) {
		this.cb = opts.callbacks;
		this.now = opts.now ?? (() => performance.now());
		this.typewriter = opts.prefs.typewriterMode;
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
					bridgeExtension(
						fragment,
						() => this.stateColors,
						(tr) => this.allowEdit(tr)
					)
				],
				editorProps: {
					attributes: { class: 'prose-editor', spellcheck: 'false' },
					handleKeyDown: (view, event) => {
						this.keyDown(event);
						return false;
					},
					handleDOMEvents: {
						mousedown: (view, event) => {
							this.lastMouseAt = this.now();
							return this.entityPress(event);
						}
					}
				}
			});
		} catch (err) {
			destroyChapterDoc(doc);
			throw err;
		}
		this.editor.storage.trackChanges.author = { ...AUTHOR };
		this.editor.storage.trackChanges.mode = 'edit';
		this.editor.storage.trackChanges.onStatusChange = () => this.recount();
		this.notice = new RefusalNotice((m) => this.cb.onnotice?.(m), this.now);
		void this.loadBranch();
		doc.on('update', this.onDocUpdate);
		this.editor.on('transaction', ({ transaction }) => this.transaction(transaction));
		const dom = this.editor.view.dom;
		this.stopClicks = [
			listen('comment-highlight-click', (d) => this.commentClick(d.commentId), dom),
			listen('state-marker-click', (d) => this.stateClick(d.stateId, d.stateType), dom)
		];
		this.later(() => this.refreshComments(), 0);
		this.clearSpellCache();
		this.scheduleScan(opts.switched ? 100 : 50);
		this.frame(() => this.ready());
	}

	private commentClick(commentId: number): void {
		const id = Number(commentId);
		if (Number.isFinite(id)) {
			this.cb.oncommentclick?.(id);
		}
	}

	private stateClick(stateId: number, stateType: string): void {
		this.cb.onstateclick?.(Number(stateId), String(stateType));
	}

	private later(fn: () => void, ms: number): void {
		const t = setTimeout(() => {
			this.timers.delete(t);
			if (!this.destroyed) {
				fn();
			}
		}, ms);
		this.timers.add(t);
	}

	private frame(fn: () => void): void {
		if (typeof requestAnimationFrame === 'undefined') {
			this.later(fn, 16);
			return;
		}
		const f = requestAnimationFrame(() => {
			this.frames.delete(f);
			if (!this.destroyed) {
				fn();
			}
		});
		this.frames.add(f);
	}

	/** Raises `onready` once per build. */
	ready(): void {
		if (!this.readySent && !this.destroyed) {
			this.readySent = true;
			// For the benchmarks: the time from a chapter's fetch to its editor being ready.
			performance.mark('tlw-editor-ready');
			this.cb.onready?.();
		}
	}

	private keyDown(event: KeyboardEvent): void {
		const t = this.now();
		if (NAV_KEYS.has(event.key)) {
			this.lastNavAt = t;
		} else if (event.key.length === 1 || event.key === 'Enter' || event.key === 'Backspace') {
			this.lastTypingAt = t;
		}
		if (isWordCommit(this.editor.state, event.key)) {
			this.cb.onwordcommit?.();
		}
		if (this.cb.onsound && isSoundKey(event)) {
			const before = this.caretTop();
			this.frame(() => {
				const after = this.caretTop();
				const drop = before !== null && after !== null ? after - before : 0;
				this.cb.onsound?.(keySoundFor(event.key, drop));
			});
		}
	}

	private caretTop(): number | null {
		try {
			return this.editor.view.coordsAtPos(this.editor.state.selection.head).top;
		} catch {
			return null;
		}
	}

	private transaction(tr: Transaction): void {
		if (this.destroyed) {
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
		this.cb.onstatemarkerselect?.(this.selectedStateMarker());
		this.watchCaret(tr, empty ? from : null);
		if (this.typewriter && (tr.docChanged || tr.selectionSet)) {
			this.later(() => this.typewriterScroll(), 16);
		}
		if (tr.docChanged) {
			this.later(() => this.refreshComments(), 50);
			if (this.showing || this.changeCount > 0) {
				this.recount();
			}
		}
	}

	private selectedStateMarker(): number | null {
		const sel = this.editor.state.selection;
		let node = sel instanceof NodeSelection ? sel.node : null;
		if (!node && sel.to - sel.from === 1) {
			node = this.editor.state.doc.nodeAt(sel.from);
		}
		return node && node.type.name === 'stateMarker' && node.attrs.stateId !== null
			? Number(node.attrs.stateId)
			: null;
	}

	// A diagnostic for caret jumps nobody asked for: a backward move of a collapsed caret shortly
	// after typing, with no document change, key or mouse behind it.
	private watchCaret(tr: Transaction, caret: number | null): void {
		const prev = this.prevCaret;
		this.prevCaret = caret;
		if (caret === null || prev === null || tr.docChanged || tr.getMeta('pointer')) {
			return;
		}
		const t = this.now();
		const sinceTyping = t - this.lastTypingAt;
		if (
			prev - caret > 2 &&
			sinceTyping <= 2000 &&
			t - this.lastNavAt > 500 &&
			t - this.lastMouseAt > 500
		) {
			const record: CursorJump = {
				from: prev,
				to: caret,
				composing: this.editor.view.composing,
				sinceTypingMs: Math.round(sinceTyping),
				at: new Date().toISOString()
			};
			console.warn('[cursor-jump] backward selection move with no doc change', record);
			(window.__tlwCursorJumps ??= []).push(record);
		}
	}

	private typewriterScroll(): void {
		const scroller = this.opts.scroller();
		if (!scroller || !this.editor.state.selection.empty) {
			return;
		}
		const top = this.caretTop();
		if (top === null) {
			return;
		}
		const box = scroller.getBoundingClientRect();
		const distance = top - (box.top + box.height / 2);
		if (Math.abs(distance) > 10) {
			scroller.scrollBy({ top: distance, behavior: 'smooth' });
		}
	}

	private activeComment: number | null = null;

	private refreshComments(): void {
		setCommentHighlights(this.editor, this.activeComment);
	}

	setTypewriter(on: boolean): void {
		this.typewriter = on;
	}

	// ----- methods for the workspace and the panels -----

	plainText(): PlainText {
		return plainTextWithMap(this.editor.state.doc);
	}

	getTextBetween(from: number, to: number): string {
		const size = this.editor.state.doc.content.size;
		const a = Math.max(0, Math.min(from, size));
		const b = Math.max(a, Math.min(to, size));
		return this.editor.state.doc.textBetween(a, b, ' ');
	}

	canUndo(): boolean {
		return (yUndoPluginKey.getState(this.editor.state)?.undoManager.undoStack.length ?? 0) > 0;
	}

	canRedo(): boolean {
		return (yUndoPluginKey.getState(this.editor.state)?.undoManager.redoStack.length ?? 0) > 0;
	}

	undo(): void {
		undo(this.editor.state);
	}

	redo(): void {
		redo(this.editor.state);
	}

	private mapping() {
		return ySyncPluginKey.getState(this.editor.state)?.binding.mapping;
	}

	createRelativePositions(
		from: number,
		to: number
	): { yStart: Uint8Array; yEnd: Uint8Array } | null {
		const mapping = this.mapping();
		if (!mapping) {
			return null;
		}
		const enc = (pos: number) =>
			Y.encodeRelativePosition(absolutePositionToRelativePosition(pos, this.fragment, mapping));
		return { yStart: enc(from), yEnd: enc(to) };
	}

	resolveRelativePositions(
		yStart: StoredBytes,
		yEnd: StoredBytes
	): { from: number; to: number } | null {
		const mapping = this.mapping();
		if (!mapping) {
			return null;
		}
		try {
			const dec = (b: StoredBytes) =>
				relativePositionToAbsolutePosition(
					this.doc,
					this.fragment,
					Y.decodeRelativePosition(b instanceof Uint8Array ? b : Uint8Array.from(b)),
					mapping
				);
			const from = dec(yStart);
			const to = dec(yEnd);
			return from === null || to === null ? null : { from, to };
		} catch {
			return null;
		}
	}

	/** Replaces the selection with `text` (an empty text deletes); false when it is empty. */
	replaceCurrentSelection(text: string): boolean {
		const { from, to, empty } = this.editor.state.selection;
		if (empty) {
			return false;
		}
		const tr = this.editor.state.tr;
		if (text === '') {
			tr.delete(from, to);
		} else {
			tr.insertText(text, from, to);
		}
		this.editor.view.dispatch(tr);
		return true;
	}

	/** Collapses the selection to its end. */
	clearSelection(): void {
		const { to } = this.editor.state.selection;
		this.editor.view.dispatch(
			this.editor.state.tr.setSelection(TextSelection.create(this.editor.state.doc, to))
		);
	}

	select(from: number, to: number): void {
		const size = this.editor.state.doc.content.size;
		const a = Math.max(0, Math.min(from, size));
		const b = Math.max(a, Math.min(to, size));
		this.editor.view.focus();
		this.editor.view.dispatch(
			this.editor.state.tr.setSelection(TextSelection.create(this.editor.state.doc, a, b))
		);
	}

	/** Fills one decoration slot with ranges and classes (the debug slot, the entity scan). */
	setDecorations(
		slot: DecorationSlot,
		ranges: { from: number; to: number; className: string }[]
	): void {
		const size = this.editor.state.doc.content.size;
		const decos = ranges
			.filter((r) => r.from >= 0 && r.to <= size && r.to > r.from)
			.map((r) => Decoration.inline(r.from, r.to, { class: r.className }));
		this.editor.view.dispatch(
			this.editor.state.tr.setMeta(decorationSlotsKey, {
				slot,
				set: DecorationSet.create(this.editor.state.doc, decos)
			})
		);
	}

	setDebugDecorations(ranges: { from: number; to: number; className: string }[]): void {
		this.setDecorations('debug', ranges);
	}

	/** Replaces every entity mark at once; between scans the marks follow the edits. */
	setEntityMarks(marks: EntityMark[]): void {
		const size = this.editor.state.doc.content.size;
		const decos = marks
			.filter((m) => m.from >= 0 && m.to <= size && m.to > m.from)
			.map((m) =>
				Decoration.inline(
					m.from,
					m.to,
					{ class: m.className, style: m.style },
					{ entityId: m.entityId, entityName: m.entityName, color: m.color }
				)
			);
		this.editor.view.dispatch(
			this.editor.state.tr.setMeta(decorationSlotsKey, {
				slot: 'entity',
				set: DecorationSet.create(this.editor.state.doc, decos)
			})
		);
	}

	/** Replaces every spell mark at once; the next edit drops them. */
	setSpellMarks(marks: SpellMark[]): void {
		const set = spellDecorations(this.editor.state, marks);
		this.editor.view.dispatch(this.editor.state.tr.setMeta(spellCheckKey, set));
	}

	/** True when a spell mark lies in or touches [from, to]. */
	spellMarkTouches(from: number, to: number): boolean {
		return spellMarkTouches(this.editor.state, from, to);
	}

	/** The live document, for the spell step. */
	spellDoc(): PMNode {
		return this.editor.state.doc;
	}

	/** The caret's position, or null while a range is selected. */
	caret(): number | null {
		const { empty, from } = this.editor.state.selection;
		return empty ? from : null;
	}

	/** Replaces [from, to] with `text` as one plain text node, none of the old formatting kept. */
	replaceWithPlain(from: number, to: number, text: string): void {
		const size = this.editor.state.doc.content.size;
		if (from < 0 || to > size || to < from || text === '') {
			return;
		}
		const tr = this.editor.state.tr.replaceWith(from, to, this.editor.schema.text(text));
		tr.setStoredMarks([]);
		this.editor.view.dispatch(tr);
		this.editor.view.focus();
	}

	/** The entity marks drawn now, with their current ranges. */
	entityMarksIn(from: number, to: number): EntityMarkHit[] {
		const set = slotKeys.get('entity')!.getState(this.editor.state);
		if (!set) {
			return [];
		}
		return set
			.find(from, to)
			.filter((d) => typeof d.spec.entityId === 'number')
			.map((d) => ({
				from: d.from,
				to: d.to,
				entityId: d.spec.entityId as number,
				entityName: String(d.spec.entityName),
				color: String(d.spec.color)
			}));
	}

	/** The mark overlapping [from, to) (a mention), or null. */
	entityMarkOverlapping(from: number, to: number): EntityMarkHit | null {
		return this.entityMarksIn(from, to).find((m) => m.from < to && m.to > from) ?? null;
	}

	// A press on a mark flashes it and reports it after the event; with Ctrl or Cmd the press is
	// consumed (no caret move), without it the editor goes on as usual.
	private entityPress(event: MouseEvent): boolean {
		const hit = this.editor.view.posAtCoords({ left: event.clientX, top: event.clientY });
		if (!hit) {
			return false;
		}
		const mark = this.entityMarksIn(hit.pos, hit.pos).find(
			(m) => m.from <= hit.pos && hit.pos < m.to
		);
		if (!mark) {
			return false;
		}
		const modifier = event.ctrlKey || event.metaKey;
		const target = event.target instanceof Element ? event.target.closest('.entity-mark') : null;
		if (target) {
			flashMark(target, mark.color);
		}
		this.later(() => this.cb.onentityclick?.(mark.entityId, mark.entityName, modifier), 0);
		if (modifier) {
			event.preventDefault();
			return true;
		}
		return false;
	}

	setActiveComment(commentId: number | null): void {
		this.activeComment = commentId;
		this.refreshComments();
	}

	private markerPositions(type: string, attr: string): Map<number, number> {
		const out = new Map<number, number>();
		this.editor.state.doc.descendants((node, pos) => {
			if (node.type.name === type && node.attrs[attr] !== null) {
				out.set(Number(node.attrs[attr]), pos);
			}
			return true;
		});
		return out;
	}

	insertNoteMarker(pos: number, commentId: number, highlightLen: number): void {
		const type = this.editor.schema.nodes.noteMarker;
		const at = Math.max(0, Math.min(pos, this.editor.state.doc.content.size));
		this.editor.view.dispatch(
			this.editor.state.tr.insert(at, type.create({ commentId, highlightLen }))
		);
	}

	removeNoteMarker(commentId: number): void {
		const pos = this.markerPositions('noteMarker', 'commentId').get(commentId);
		if (pos !== undefined) {
			this.editor.view.dispatch(this.editor.state.tr.delete(pos, pos + 1));
		}
	}

	moveNoteMarker(commentId: number, pos: number, highlightLen: number): void {
		const at = this.markerPositions('noteMarker', 'commentId').get(commentId);
		if (at === undefined) {
			return;
		}
		const tr = this.editor.state.tr.delete(at, at + 1);
		const target = Math.min(tr.mapping.map(pos), tr.doc.content.size);
		tr.insert(target, this.editor.schema.nodes.noteMarker.create({ commentId, highlightLen }));
		this.editor.view.dispatch(tr);
	}

	getNoteMarkerPositions(): Map<number, number> {
		return this.markerPositions('noteMarker', 'commentId');
	}

	/** Every note marker in document order, with its highlight length. */
	noteMarkers(): NoteMarker[] {
		const out: NoteMarker[] = [];
		this.editor.state.doc.descendants((node, pos) => {
			if (node.type.name === 'noteMarker' && node.attrs.commentId !== null) {
				out.push({
					commentId: Number(node.attrs.commentId),
					highlightLen: Number(node.attrs.highlightLen) || 0,
					pos
				});
			}
			return true;
		});
		return out;
	}

	/** Puts the caret right after the note's marker and scrolls it to a third of the view. */
	scrollToNoteMarker(commentId: number): void {
		const marker = this.noteMarkers().find((m) => m.commentId === commentId);
		if (!marker) {
			return;
		}
		const at = Math.min(marker.pos + 1, this.editor.state.doc.content.size);
		this.editor.view.focus();
		this.editor.view.dispatch(
			this.editor.state.tr.setSelection(TextSelection.create(this.editor.state.doc, at))
		);
		this.scrollToThird(at);
	}

	/** Scrolls the view so that position `pos` sits a third of the way down. */
	private scrollToThird(pos: number): void {
		const scroller = this.opts.scroller();
		if (!scroller) {
			return;
		}
		let top: number;
		try {
			top = this.editor.view.coordsAtPos(pos).top;
		} catch {
			return;
		}
		const box = scroller.getBoundingClientRect();
		const target = scroller.scrollTop + (top - box.top) - scroller.clientHeight / 3;
		const max = Math.max(0, scroller.scrollHeight - scroller.clientHeight);
		scroller.scrollTo({ top: Math.max(0, Math.min(target, max)), behavior: 'smooth' });
	}

	insertStateMarker(pos: number, stateId: number, stateType: string): void {
		const at = Math.max(0, Math.min(pos, this.editor.state.doc.content.size));
		this.editor.view.dispatch(
			this.editor.state.tr.insert(
				at,
				this.editor.schema.nodes.stateMarker.create({ stateId, stateType })
			)
		);
	}

	removeStateMarker(stateId: number): void {
		const pos = this.markerPositions('stateMarker', 'stateId').get(stateId);
		if (pos !== undefined) {
			this.editor.view.dispatch(
				this.editor.state.tr.delete(pos, pos + 1).setMeta(STATE_MARKER_EXPLICIT_DELETE, true)
			);
		}
	}

	moveStateMarker(stateId: number, pos: number): void {
		const at = this.markerPositions('stateMarker', 'stateId').get(stateId);
		if (at === undefined) {
			return;
		}
		const node = this.editor.state.doc.nodeAt(at);
		const stateType = node?.attrs.stateType ?? 'fact';
		const tr = this.editor.state.tr.delete(at, at + 1).setMeta(STATE_MARKER_EXPLICIT_DELETE, true);
		const target = Math.min(tr.mapping.map(pos), tr.doc.content.size);
		tr.insert(target, this.editor.schema.nodes.stateMarker.create({ stateId, stateType }));
		this.editor.view.dispatch(tr);
	}

	/** Selects the state marker node, focuses the editor and scrolls it to a third of the view;
	 *  false when the document holds no such marker. */
	selectStateMarker(stateId: number): boolean {
		const at = this.markerPositions('stateMarker', 'stateId').get(stateId);
		if (at === undefined) {
			return false;
		}
		this.editor.view.dispatch(
			this.editor.state.tr.setSelection(NodeSelection.create(this.editor.state.doc, at))
		);
		this.editor.view.focus();
		this.later(() => this.scrollToThird(at), 50);
		return true;
	}

	deselectStateMarker(): void {
		if (this.selectedStateMarker() !== null) {
			this.clearSelection();
		}
	}

	getStateMarkerPositions(): Map<number, number> {
		return this.markerPositions('stateMarker', 'stateId');
	}

	/** The entity colour of each state marker, by marker id. */
	setStateColors(colors: Record<number, string>): void {
		this.stateColors = { colors, version: this.stateColors.version + 1 };
		this.editor.view.dispatch(this.editor.state.tr.setMeta(stateColorsKey, true));
	}

	// ----- the branch -----

	private branch: Branch | null = null;
	private showing = false;
	private animate = false;
	private changeCount = 0;
	private reviewing = false;
	private notice: RefusalNotice | null = null;

	get branchState(): { branch: Branch | null; showing: boolean; animate: boolean } {
		return { branch: this.branch, showing: this.showing, animate: this.animate };
	}

	private async loadBranch(): Promise<void> {
		const id = this.opts.chapterId ?? null;
		let stored = null;
		if (id !== null && this.opts.branchStore) {
			try {
				stored = parseBranchSetting(await this.opts.branchStore.read(branchKey(id)));
			} catch {
				stored = null;
			}
		}
		// An answer for an editor that has gone (another chapter opened meanwhile) is dropped.
		if (this.destroyed) {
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
			this.editor.commands.setSuggestMode();
		} else {
			this.editor.commands.setEditMode();
		}
	}

	private storeBranch(): void {
		const id = this.opts.chapterId ?? null;
		if (id === null || !this.opts.branchStore) {
			return;
		}
		this.opts.branchStore
			.write(branchKey(id), branchSettingValue(this.branch, this.showing))
			.catch(() => undefined);
	}

	/** The branch panel's entries (none without a branch). */
	changeGroups(): ChangeGroup[] {
		return this.branch ? changeGroups(this.editor.state.doc) : [];
	}

	/** Takes the change count again and reports the branch to the page. */
	private recount(opened = false): void {
		if (this.destroyed) {
			return;
		}
		const t0 = performance.now();
		const pieces = changePieces(this.editor.state.doc);
		this.changeCount = new Set(pieces.map((p) => p.changeId)).size;
		const changes = this.branch ? changeGroups(this.editor.state.doc, pieces) : [];
		// For the benchmarks: the recount runs after every change while a branch shows.
		performance.measure('tlw-branch-recount', { start: t0 });
		this.cb.onbranchchange?.({
			chapterId: this.opts.chapterId ?? null,
			branch: this.branch,
			changes,
			opened,
			showing: this.showing,
			animate: this.animate
		});
	}

	/** Starts a branch named `name` (blank: "Untitled branch"), shown, with edits tracked. */
	stampBranch(name: string): void {
		this.branch = stampBranch(name, new Date());
		this.showing = true;
		this.animate = true;
		this.applyMode();
		this.editor.view.focus();
		this.storeBranch();
		this.recount(true);
	}

	/** Shows a hidden branch or hides a shown one. */
	toggleBranch(): void {
		if (!this.branch) {
			return;
		}
		this.showing = !this.showing;
		this.animate = true;
		this.applyMode();
		this.editor.view.focus();
		this.storeBranch();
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
			this.notice?.refused();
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
		const scroller = this.opts.scroller();
		if (flash && scroller && flash.to > flash.from) {
			flashRange(this.editor, flash.from, flash.to, scroller, 'green');
		}
		if (this.branch && this.changeCount === 0) {
			this.branch = null;
			this.showing = false;
			this.applyMode();
			this.storeBranch();
			this.recount();
		}
	}

	/** Selects the first range of a change and scrolls it to a third of the view. */
	branchGoTo(changeId: string): void {
		const piece = changePieces(this.editor.state.doc).find((p) => p.changeId === changeId);
		if (piece) {
			this.select(piece.from, piece.to);
			this.scrollToThird(piece.from);
		}
	}

	/** Applies the changes ("Push to main") and flashes what they brought in. */
	branchAccept(changeIds: string[]): void {
		const ids = new Set(changeIds);
		const kept = changePieces(this.editor.state.doc).filter(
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
				this.editor.commands.acceptChange(id);
			}
		}, range);
	}

	/** Undoes the changes ("Discard"). */
	branchReject(changeIds: string[]): void {
		this.review(() => {
			for (const id of changeIds) {
				this.editor.commands.rejectChange(id);
			}
		});
	}

	branchAcceptAll(): void {
		this.review(() => this.editor.commands.acceptAll());
	}

	branchRejectAll(): void {
		this.review(() => this.editor.commands.rejectAll());
	}

	destroy(): void {
		if (this.destroyed) {
			return;
		}
		if (this.changes > 0) {
			this.finalBytes = this.bytesNow();
		}
		this.destroyed = true;
		for (const t of this.timers) {
			clearTimeout(t);
		}
		for (const f of this.frames) {
			cancelAnimationFrame(f);
		}
		this.doc.off('update', this.onDocUpdate);
		this.stopClicks.forEach((stop) => stop());
		this.editor.destroy();
		destroyChapterDoc(this.doc);
	}
}
