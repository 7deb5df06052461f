// The notes of the open chapter for the notes panel: its comments placed by their markers in the
// editor's current document, its planning notes, and the active comment. A comment's row and its
// marker are kept in step here: the row is made before the marker, the marker removed before the
// row. The text of the active note is saved on every blur and, when the window closes while it
// is being typed, by the close flush.
import {
	addComment,
	deleteComment,
	getChapterComments,
	getChapterPlanningNotes,
	updateComment,
	type ChapterPlanningNote,
	type Comment
} from '$lib/api';
import type { ChapterEditor } from '$lib/editor/pane';
import { placeComments, type PlacedComment } from '$lib/notes/notes';

/** What the notes need of the page. */
export interface NotesHost {
	chapterId(): number | null;
	editor(): ChapterEditor | null;
	/** Shows the right panel's "notes" tab. */
	showNotes(): void;
}

export class NotesStore {
	comments = $state.raw<Comment[]>([]);
	placed = $state.raw<PlacedComment[]>([]);
	planning = $state.raw<ChapterPlanningNote[]>([]);
	activeId = $state<number | null>(null);
	/** Raised on every reload, so the note view takes the stored text again. */
	loads = $state(0);
	/** A new note that the note view should focus for typing, until it has. */
	focusId = $state<number | null>(null);
	private draft: { id: number; text: string } | null = null;
	private seq = 0;

	constructor(private readonly host: NotesHost) {}

	get active(): PlacedComment | null {
		return this.placed.find((p) => p.comment.id === this.activeId) ?? null;
	}

	/** Loads the open chapter's comments and planning notes and places them. */
	async load(): Promise<void> {
		const seq = ++this.seq;
		const id = this.host.chapterId();
		if (id === null) {
			this.comments = [];
			this.planning = [];
			this.place();
			return;
		}
		const [comments, planning] = await Promise.all([
			getChapterComments(id).catch((err) => {
				console.warn('[comments] load failed:', err);
				return [] as Comment[];
			}),
			getChapterPlanningNotes(id).catch((err) => {
				console.warn('[kanban] planning notes load failed:', err);
				return [] as ChapterPlanningNote[];
			})
		]);
		if (seq !== this.seq || this.host.chapterId() !== id) {
			return;
		}
		this.comments = comments;
		this.planning = planning;
		// A reload while a note is being typed keeps the typing; the blur or the close flush saves it.
		if (this.draft && !comments.some((c) => c.id === this.draft?.id)) {
			this.draft = null;
		}
		this.loads++;
		this.place();
	}

	/** Orders the comments by their markers in the editor's current document. */
	place(): void {
		const editor = this.host.editor();
		this.placed = placeComments(this.comments, editor ? editor.noteMarkers() : []);
		editor?.setActiveComment(this.activeId);
	}

	/** "Add a Chapter Note": the row, then its marker at `from`, then the note open for typing. */
	async add(from: number, highlightLen: number): Promise<void> {
		const chapterId = this.host.chapterId();
		if (chapterId === null) {
			return;
		}
		try {
			const id = await addComment(chapterId, '');
			this.host.editor()?.insertNoteMarker(from, id, highlightLen);
			await this.load();
			this.host.showNotes();
			this.select(id, false);
			this.focusId = id;
		} catch (err) {
			console.error('[comments] add failed:', err);
		}
	}

	/** Makes a comment the active one; from the list the text scrolls to it. */
	select(id: number | null, scroll: boolean): void {
		this.draft = null;
		this.activeId = id;
		const editor = this.host.editor();
		editor?.setActiveComment(id);
		if (id !== null && scroll) {
			editor?.scrollToNoteMarker(id);
		}
	}

	/** A highlight in the text was clicked. */
	highlightClicked(id: number): void {
		this.host.showNotes();
		this.select(id, false);
	}

	/** The text being typed into the note view, saved on blur or when the window closes. */
	typed(id: number, text: string): void {
		this.draft = { id, text };
	}

	/** The text typed into a note and not yet saved, if any. */
	draftText(id: number): string | null {
		return this.draft?.id === id ? this.draft.text : null;
	}

	/** Saves a note's text (every blur, changed or not). */
	async save(id: number, text: string): Promise<void> {
		if (this.draft?.id === id) {
			this.draft = null;
		}
		try {
			await updateComment(id, text);
			this.comments = this.comments.map((c) => (c.id === id ? { ...c, note_text: text } : c));
			this.place();
		} catch (err) {
			console.error('[comments] update failed:', err);
		}
	}

	/** Saves a note being typed (the window is closing or the page is left). */
	async flush(): Promise<void> {
		const d = this.draft;
		if (d) {
			await this.save(d.id, d.text);
		}
	}

	/** Moves the note's highlight to the selection. */
	moveHighlight(id: number, from: number, to: number): void {
		this.host.editor()?.moveNoteMarker(id, from, to - from);
		this.place();
	}

	/** Removes the marker, then the row. */
	async remove(id: number): Promise<void> {
		this.host.editor()?.removeNoteMarker(id);
		this.draft = null;
		try {
			await deleteComment(id);
		} catch (err) {
			console.error('[comments] delete failed:', err);
		}
		this.activeId = null;
		await this.load();
	}

	/** A new chapter: no active note, nothing of the old one's (a note being typed is saved). */
	clear(): void {
		void this.flush();
		this.seq++;
		this.activeId = null;
		this.comments = [];
		this.planning = [];
		this.placed = [];
	}
}
