// Where the caret sits on screen, and bringing a position of the chapter into view.
import type { Editor } from '@tiptap/core';

/** The caret's top in viewport pixels, or null while the view cannot tell. */
export function caretTop(editor: Editor): number | null {
	try {
		return editor.view.coordsAtPos(editor.state.selection.head).top;
	} catch {
		return null;
	}
}

/** Scrolls `scroller` so that position `pos` sits `fraction` of the way down; false when the
 *  view cannot tell where `pos` is. */
export function scrollPosTo(
	editor: Editor,
	scroller: HTMLElement,
	pos: number,
	fraction: number
): boolean {
	let top: number;
	try {
		top = editor.view.coordsAtPos(pos).top;
	} catch {
		return false;
	}
	const box = scroller.getBoundingClientRect();
	const target = scroller.scrollTop + (top - box.top) - scroller.clientHeight * fraction;
	const max = Math.max(0, scroller.scrollHeight - scroller.clientHeight);
	scroller.scrollTo({ top: Math.max(0, Math.min(target, max)), behavior: 'smooth' });
	return true;
}

/** Scrolls `scroller` so that position `pos` sits a third of the way down. */
export function scrollToThird(editor: Editor, scroller: HTMLElement | null, pos: number): void {
	if (scroller) {
		scrollPosTo(editor, scroller, pos, 1 / 3);
	}
}
