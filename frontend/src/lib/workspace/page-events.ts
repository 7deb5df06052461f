// The workspace page's links to the window: the navigation event's detail turned into a request,
// and the hook the shell calls before it closes the window, so pending saves go out first.
import type { NavigationRequest } from '$lib/editor/navigation';

/** The request in a "tlw-navigate-to-position" event's detail, or null when it names no chapter.
 *  The detail comes from another window, so every field is checked. */
export function navigationFromDetail(detail: unknown): NavigationRequest | null {
	const d = detail as Record<string, unknown> | null | undefined;
	if (!d || typeof d !== 'object') {
		return null;
	}
	const chapterId = Number(d.chapterId);
	if (!Number.isInteger(chapterId)) {
		return null;
	}
	const pos = d.charPosition;
	const req: NavigationRequest = {
		chapterId,
		searchText: typeof d.searchText === 'string' ? d.searchText : '',
		position: typeof pos === 'number' && Number.isFinite(pos) ? pos : 0
	};
	if (pos !== null && typeof pos === 'object') {
		const p = pos as Record<string, unknown>;
		if (typeof p.pmFrom === 'number' && typeof p.pmTo === 'number') {
			req.position = { pmFrom: p.pmFrom, pmTo: p.pmTo };
		}
	}
	if (typeof d.caseSensitive === 'boolean') {
		req.caseSensitive = d.caseSensitive;
	}
	if (typeof d.wholeWord === 'boolean') {
		req.wholeWord = d.wholeWord;
	}
	return req;
}

declare global {
	interface Window {
		/** Called by the shell before it closes the window; the close waits for the promise. */
		__tlwBeforeClose?: () => Promise<void>;
	}
}

// Several parts of a window may need the close to wait (the workspace's save, the sprint's).
const closeTasks = new Set<() => Promise<void>>();

async function runCloseTasks(): Promise<void> {
	await Promise.allSettled([...closeTasks].map((task) => task()));
}

/** Adds a task the close waits for; answers its removal. */
export function installCloseFlush(flush: () => Promise<void>): () => void {
	const task = () => flush();
	closeTasks.add(task);
	window.__tlwBeforeClose = runCloseTasks;
	return () => {
		closeTasks.delete(task);
		if (closeTasks.size === 0 && window.__tlwBeforeClose === runCloseTasks) {
			delete window.__tlwBeforeClose;
		}
	};
}
