// The events one part of a window sends to another without importing it: each event's name and
// the type of its detail, declared once, so that a misspelt name or a wrong detail fails the type
// check. They travel as DOM CustomEvents on the window (or, for the editor's own, on its DOM), so
// a test script can still raise one by name.

/** Where an editor was asked to go; it comes from another window, so its reader checks it. */
export interface NavigationDetail {
	chapterId: number;
	searchText?: string;
	/** A character offset in the chapter's plain text, or an editor range. */
	charPosition?: number | { pmFrom: number; pmTo: number } | null;
	caseSensitive?: boolean;
	wholeWord?: boolean;
}

export interface AppEvents {
	/** A book was added, renamed, removed or reordered. */
	'tlw-books-updated': void;
	/** Another book became the active one. */
	'tlw-book-changed': void;
	/** Show a passage in the workspace's editor. */
	'tlw-navigate-to-position': NavigationDetail;
	/** The family tree's header buttons, which sit in the flowcharts page. */
	'family-toggle-left': void;
	'family-toggle-right': void;
	'family-new-tree': void;
	/** Open the editor of a family card or of a relation line. */
	'family-card-edit': { characterId: number };
	'family-edge-edit': { id: string };
	/** Open the editor of a flowchart card or of a line's label. */
	'flowchart-node-edit': { id: string };
	'flowchart-edit-label': { id: string };
	/** A click beside a state marker or on a comment's highlight, raised on the editor's DOM. */
	'state-marker-click': { stateId: number; stateType: string };
	'comment-highlight-click': { commentId: number };
}

export type AppEventName = keyof AppEvents;

type DetailArgs<K extends AppEventName> = AppEvents[K] extends void ? [] : [detail: AppEvents[K]];

/** Raises the event on the window. */
export function emit<K extends AppEventName>(name: K, ...detail: DetailArgs<K>): void {
	window.dispatchEvent(new CustomEvent(name, { detail: detail[0] }));
}

/** Raises the event on an element; it bubbles up to the window. */
export function emitFrom<K extends AppEventName>(
	target: EventTarget,
	name: K,
	...detail: DetailArgs<K>
): void {
	target.dispatchEvent(new CustomEvent(name, { bubbles: true, detail: detail[0] }));
}

/** Calls `handler` with the detail of each such event on `target` (the window unless named);
 *  answers the function that stops it. */
export function listen<K extends AppEventName>(
	name: K,
	handler: (detail: AppEvents[K]) => void,
	target: EventTarget = window
): () => void {
	const listener = (e: Event) => handler((e as CustomEvent<AppEvents[K]>).detail);
	target.addEventListener(name, listener);
	return () => target.removeEventListener(name, listener);
}
