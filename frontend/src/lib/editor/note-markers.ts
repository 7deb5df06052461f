// The note markers of the chapter: the marker nodes that anchor notes in the text, the highlight
// drawn after each (the active note's stands out), and a click on a highlight.
import { listen } from '$lib/events';
import type { NoteMarker } from '$lib/notes/notes';
import { setCommentHighlights } from './extensions/note-marker/plugin';
import type { EditorHost } from './lifetime';
import { clampPos, markerPositions } from './positions';
import { scrollToThird } from './scroll';
import { placeCaret } from './selection';

export class NoteMarkers {
	private active: number | null = null;

	constructor(
		private readonly host: EditorHost,
		private readonly onclick: (commentId: number) => void
	) {}

	/** Takes the clicks on the highlights in `dom` until the editor ends. */
	listen(dom: HTMLElement): void {
		this.host.life.onEnd(listen('comment-highlight-click', (d) => this.click(d.commentId), dom));
	}

	// The id comes from the DOM and is checked.
	private click(commentId: number): void {
		const id = Number(commentId);
		if (Number.isFinite(id)) {
			this.onclick(id);
		}
	}

	/** Draws the highlights again after an edit (they follow note markers the edit moved). */
	refresh(): void {
		setCommentHighlights(this.host.editor(), this.active);
	}

	setActive(commentId: number | null): void {
		this.active = commentId;
		this.refresh();
	}

	insert(pos: number, commentId: number, highlightLen: number): void {
		const editor = this.host.editor();
		const type = editor.schema.nodes.noteMarker;
		const at = clampPos(pos, editor.state.doc.content.size);
		editor.view.dispatch(editor.state.tr.insert(at, type.create({ commentId, highlightLen })));
	}

	remove(commentId: number): void {
		const editor = this.host.editor();
		const pos = this.positions().get(commentId);
		if (pos !== undefined) {
			editor.view.dispatch(editor.state.tr.delete(pos, pos + 1));
		}
	}

	move(commentId: number, pos: number, highlightLen: number): void {
		const editor = this.host.editor();
		const at = this.positions().get(commentId);
		if (at === undefined) {
			return;
		}
		const tr = editor.state.tr.delete(at, at + 1);
		const target = Math.min(tr.mapping.map(pos), tr.doc.content.size);
		tr.insert(target, editor.schema.nodes.noteMarker.create({ commentId, highlightLen }));
		editor.view.dispatch(tr);
	}

	positions(): Map<number, number> {
		return markerPositions(this.host.editor().state.doc, 'noteMarker', 'commentId');
	}

	/** Every note marker in document order, with its highlight length. */
	list(): NoteMarker[] {
		const out: NoteMarker[] = [];
		this.host.editor().state.doc.descendants((node, pos) => {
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
	scrollTo(commentId: number): void {
		const editor = this.host.editor();
		const marker = this.list().find((m) => m.commentId === commentId);
		if (!marker) {
			return;
		}
		const at = Math.min(marker.pos + 1, editor.state.doc.content.size);
		editor.view.focus();
		placeCaret(editor, at);
		scrollToThird(editor, this.host.scroller(), at);
	}
}
