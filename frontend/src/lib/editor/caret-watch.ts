// A diagnostic for caret jumps nobody asked for: a backward move of a collapsed caret shortly
// after typing, with no document change, key or mouse behind it, is logged and kept in
// `window.__tlwCursorJumps`, where a bug report can read it.
import type { Transaction } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';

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

export class CaretWatch {
	private lastTypingAt = -Infinity;
	private lastNavAt = -Infinity;
	private lastMouseAt = -Infinity;
	private prevCaret: number | null = null;

	constructor(private readonly now: () => number) {}

	key(key: string): void {
		const t = this.now();
		if (NAV_KEYS.has(key)) {
			this.lastNavAt = t;
		} else if (key.length === 1 || key === 'Enter' || key === 'Backspace') {
			this.lastTypingAt = t;
		}
	}

	mouse(): void {
		this.lastMouseAt = this.now();
	}

	/** Called for each transaction that is more than decorations, with the collapsed caret. */
	transaction(tr: Transaction, caret: number | null, view: EditorView): void {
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
				composing: view.composing,
				sinceTypingMs: Math.round(sinceTyping),
				at: new Date().toISOString()
			};
			console.warn('[cursor-jump] backward selection move with no doc change', record);
			(window.__tlwCursorJumps ??= []).push(record);
		}
	}
}
