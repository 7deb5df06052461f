// The jot pad: one scratch text per project, kept as HTML. Its editor is the standard kit less the
// block and mark types a scratch pad does without; its scroll offset is put back after opening
// until the browser keeps it.
import type { AnyExtension, Editor } from '@tiptap/core';
import StarterKit from '@tiptap/starter-kit';

export const SCROLL_REPORT_MS = 150;

export function jotPadExtensions(): AnyExtension[] {
	return [
		StarterKit.configure({
			heading: false,
			blockquote: false,
			codeBlock: false,
			code: false,
			horizontalRule: false,
			strike: false
		})
	];
}

export interface JotButton {
	label: string;
	icon: string;
	/** The mark or node whose state the button shows. */
	name: string;
	run: (editor: Editor) => void;
}

export const JOT_BUTTONS: readonly JotButton[] = [
	{
		label: 'Bold (Ctrl+B)',
		icon: 'bi-type-bold',
		name: 'bold',
		run: (e) => e.chain().focus().toggleBold().run()
	},
	{
		label: 'Italic (Ctrl+I)',
		icon: 'bi-type-italic',
		name: 'italic',
		run: (e) => e.chain().focus().toggleItalic().run()
	},
	{
		label: 'Bulleted list',
		icon: 'bi-list-ul',
		name: 'bulletList',
		run: (e) => e.chain().focus().toggleBulletList().run()
	},
	{
		label: 'Numbered list',
		icon: 'bi-list-ol',
		name: 'orderedList',
		run: (e) => e.chain().focus().toggleOrderedList().run()
	}
];

export const RESTORE_HOLD_FRAMES = 3;
export const RESTORE_MAX_FRAMES = 40;

/**
 * Sets a remembered offset again in every frame until it has held for three frames in a row or
 * 40 frames have passed (the text may still be growing). `set` answers the offset that took.
 */
export class ScrollRestore {
	private frames = 0;
	private held = 0;
	restoring: boolean;

	constructor(
		private readonly target: number,
		private readonly set: (top: number) => number
	) {
		this.restoring = target > 0;
	}

	/** One frame; answers whether another is wanted. */
	step(): boolean {
		if (!this.restoring) {
			return false;
		}
		this.frames++;
		const got = this.set(this.target);
		this.held = Math.abs(got - this.target) < 1 ? this.held + 1 : 0;
		if (this.held >= RESTORE_HOLD_FRAMES || this.frames >= RESTORE_MAX_FRAMES) {
			this.restoring = false;
		}
		return this.restoring;
	}
}
