// Typewriter mode: after each edit or caret move the caret's line is scrolled to the middle of
// the pane.
import type { Transaction } from '@tiptap/pm/state';
import type { EditorHost } from './lifetime';
import { caretTop } from './scroll';

export class Typewriter {
	constructor(
		private readonly host: EditorHost,
		private on: boolean
	) {}

	set(on: boolean): void {
		this.on = on;
	}

	/** Called for each transaction that is more than decorations. */
	transaction(tr: Transaction): void {
		if (this.on && (tr.docChanged || tr.selectionSet)) {
			this.host.life.later(() => this.centreCaret(), 16);
		}
	}

	private centreCaret(): void {
		const editor = this.host.editor();
		const scroller = this.host.scroller();
		if (!scroller || !editor.state.selection.empty) {
			return;
		}
		const top = caretTop(editor);
		if (top === null) {
			return;
		}
		const box = scroller.getBoundingClientRect();
		const distance = top - (box.top + box.height / 2);
		if (Math.abs(distance) > 10) {
			scroller.scrollBy({ top: distance, behavior: 'smooth' });
		}
	}
}
