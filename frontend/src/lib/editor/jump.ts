// Showing a selection after a jump: scroll its top to the middle of the view and flash its text
// with one box per line for 3 seconds (green for text a branch just pushed to the main text).
import type { Editor } from '@tiptap/core';
import { scrollPosTo } from './scroll';

export const FLASH_MS = 3000;

export function revealSelection(editor: Editor, scroller: HTMLElement): void {
	const { from, to } = editor.state.selection;
	if (scrollPosTo(editor, scroller, from, 1 / 2)) {
		flashRange(editor, from, to, scroller);
	}
}

/** One "jump-flash-box" per line rectangle of the range, inside a "jump-flash-container" that
 *  scrolls with the text; removed after 3 s. */
export function flashRange(
	editor: Editor,
	from: number,
	to: number,
	scroller: HTMLElement,
	tone: 'yellow' | 'green' = 'yellow'
): void {
	if (to <= from) {
		return;
	}
	let range: Range;
	try {
		const start = editor.view.domAtPos(from);
		const end = editor.view.domAtPos(to);
		range = document.createRange();
		range.setStart(start.node, start.offset);
		range.setEnd(end.node, end.offset);
	} catch {
		return;
	}
	const origin = scroller.getBoundingClientRect();
	const container = document.createElement('div');
	container.className = 'jump-flash-container';
	container.style.cssText = 'position:absolute;left:0;top:0;width:0;height:0;pointer-events:none;';
	for (const r of range.getClientRects()) {
		if (r.width === 0) {
			continue;
		}
		const box = document.createElement('div');
		box.className = tone === 'green' ? 'jump-flash-box green' : 'jump-flash-box';
		box.style.left = `${r.left - origin.left + scroller.scrollLeft}px`;
		box.style.top = `${r.top - origin.top + scroller.scrollTop}px`;
		box.style.width = `${r.width}px`;
		box.style.height = `${r.height}px`;
		container.appendChild(box);
	}
	scroller.appendChild(container);
	setTimeout(() => container.remove(), FLASH_MS);
}
