// The editor toolbar's buttons, their commands and their states from the selection.
import type { Editor } from '@tiptap/core';

export interface ToolButton {
	id: string;
	label: string;
	icon: string;
	/** True when the button shows as on for the selection. */
	active?: (e: Editor) => boolean;
	run: (e: Editor) => void;
}

export const STYLE_OPTIONS = [
	{ id: 'body', label: 'Body', shortcut: 'Ctrl+Alt+0', level: 0 },
	{ id: 'h2', label: 'Heading 2', shortcut: 'Ctrl+Alt+2', level: 2 },
	{ id: 'h3', label: 'Heading 3', shortcut: 'Ctrl+Alt+3', level: 3 },
	{ id: 'h4', label: 'Heading 4', shortcut: 'Ctrl+Alt+4', level: 4 }
] as const;

type Level = 1 | 2 | 3 | 4;

/** The paragraph style of the selection: "Heading 1" to "Heading 4", or "Body". */
export function currentStyle(e: Editor): string {
	for (const level of [1, 2, 3, 4] as const) {
		if (e.isActive('heading', { level })) {
			return `Heading ${level}`;
		}
	}
	return 'Body';
}

/** Applies a style: Body makes a paragraph; a heading style toggles. */
export function applyStyle(e: Editor, level: number): void {
	if (level === 0) {
		e.chain().focus().setParagraph().run();
	} else {
		e.chain()
			.focus()
			.toggleHeading({ level: level as Level })
			.run();
	}
}

const chain = (e: Editor) => e.chain().focus();

export const MARK_BUTTONS: ToolButton[] = [
	{
		id: 'bold',
		label: 'Bold (Ctrl+B)',
		icon: 'bi-type-bold',
		active: (e) => e.isActive('bold'),
		run: (e) => chain(e).toggleBold().run()
	},
	{
		id: 'italic',
		label: 'Italic (Ctrl+I)',
		icon: 'bi-type-italic',
		active: (e) => e.isActive('italic'),
		run: (e) => chain(e).toggleItalic().run()
	},
	{
		id: 'underline',
		label: 'Underline (Ctrl+U)',
		icon: 'bi-type-underline',
		active: (e) => e.isActive('underline'),
		run: (e) => chain(e).toggleUnderline().run()
	},
	{
		id: 'strike',
		label: 'Strikethrough',
		icon: 'bi-type-strikethrough',
		active: (e) => e.isActive('strike'),
		run: (e) => chain(e).toggleStrike().run()
	},
	{
		id: 'superscript',
		label: 'Superscript',
		icon: 'bi-superscript',
		active: (e) => e.isActive('superscript'),
		run: (e) => chain(e).toggleSuperscript().run()
	},
	{
		id: 'subscript',
		label: 'Subscript',
		icon: 'bi-subscript',
		active: (e) => e.isActive('subscript'),
		run: (e) => chain(e).toggleSubscript().run()
	}
];

const aligned = (e: Editor, a: string) => e.isActive({ textAlign: a });

export const ALIGN_BUTTONS: ToolButton[] = [
	{
		id: 'left',
		label: 'Align left',
		icon: 'bi-text-left',
		active: (e) => aligned(e, 'left'),
		run: (e) => chain(e).setTextAlign('left').run()
	},
	{
		id: 'center',
		label: 'Center',
		icon: 'bi-text-center',
		active: (e) => aligned(e, 'center'),
		run: (e) => chain(e).setTextAlign('center').run()
	},
	{
		id: 'right',
		label: 'Align right',
		icon: 'bi-text-right',
		active: (e) => aligned(e, 'right'),
		run: (e) => chain(e).setTextAlign('right').run()
	},
	{
		id: 'justify',
		label: 'Justify',
		icon: 'bi-justify',
		active: (e) => aligned(e, 'justify'),
		run: (e) => chain(e).setTextAlign('justify').run()
	}
];

export const BLOCK_BUTTONS: ToolButton[] = [
	{
		id: 'bullet',
		label: 'Bullet list',
		icon: 'bi-list-ul',
		active: (e) => e.isActive('bulletList'),
		run: (e) => chain(e).toggleBulletList().run()
	},
	{
		id: 'ordered',
		label: 'Numbered list',
		icon: 'bi-list-ol',
		active: (e) => e.isActive('orderedList'),
		run: (e) => chain(e).toggleOrderedList().run()
	},
	{
		id: 'quote',
		label: 'Block quote',
		icon: 'bi-quote',
		active: (e) => e.isActive('blockquote'),
		run: (e) => chain(e).toggleBlockquote().run()
	},
	{
		id: 'scene',
		label: 'Scene break ( * * * )',
		icon: 'bi-asterisk',
		run: (e) => chain(e).setHorizontalRule().run()
	},
	{
		id: 'time',
		label: 'Time break',
		icon: 'bi-hourglass-split',
		active: (e) => e.isActive('timeBreak'),
		run: (e) => chain(e).insertTimeBreak().run()
	}
];
