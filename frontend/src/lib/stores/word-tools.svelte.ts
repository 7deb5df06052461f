// The word tools of the editor page: the spell step of the open chapter, the menu's word entries,
// the word dialog and the palette panel. Declaring a word good clears the spelling cache and runs
// a pass at once, so its marks go wherever and however the word is written.
import { onLeaveProject } from '$lib/api/project-scope';
import { addIgnoredWord, addToDictionary, checkSpelling, getSpellSuggestions } from '$lib/api';
import { showCommandError } from '$lib/api/errors';
import type { MenuContext, MenuProvider } from '$lib/editor/context-menu';
import type { ChapterEditor } from '$lib/editor/pane';
import { contextSentence } from '$lib/words/dialog';
import { wordMenuItems } from '$lib/words/menu';
import { dictionaryPieces } from '$lib/words/spell';
import { SpellPass } from '$lib/words/spell-pass';
import { workspace as ws } from './workspace.svelte';

/** What the word dialog opens on. */
export interface WordDialogOpen {
	word: string;
	isMisspelled: boolean;
	suggestions: string[];
	editorFrom: number;
	editorTo: number;
	context: string;
	/** Tells one opening from the next (each resets the filter and show-all). */
	n: number;
}

export class WordTools {
	readonly spell = new SpellPass((words) => checkSpelling(words));
	dialog = $state.raw<WordDialogOpen | null>(null);
	/** The palette panel is shown; `panelOpenings` counts the openings (each starts afresh). */
	panelShown = $state(false);
	panelOpenings = $state(0);
	private openings = 0;

	constructor(private readonly editor: () => ChapterEditor | null) {}

	readonly menuProvider: MenuProvider = (ctx) =>
		wordMenuItems(ctx, {
			openDialog: (c) => this.openDialog(c),
			openPalettes: () => this.openPalettes(),
			addToDictionary: (word) => this.addToDictionary(word),
			ignore: (word) => this.ignore(word)
		});

	/** The suggestions of a misspelt word for the menu; a failure gives none. */
	suggestions(word: string): Promise<string[]> {
		return getSpellSuggestions(word).catch(() => []);
	}

	openDialog(ctx: MenuContext): void {
		const ed = this.editor();
		if (!ed) {
			return;
		}
		this.dialog = {
			word: ctx.word,
			isMisspelled: ctx.isMisspelled === true,
			suggestions: ctx.suggestions ?? [],
			editorFrom: ctx.from,
			editorTo: ctx.to,
			context: contextSentence(ed.editor.state.doc, ctx.from, ctx.to),
			n: ++this.openings
		};
	}

	closeDialog(): void {
		this.dialog = null;
	}

	/** Puts `text` in place of the dialog's word, as plain text, and closes the dialog. */
	replace(text: string): void {
		const d = this.dialog;
		if (d) {
			this.editor()?.replaceWithPlain(d.editorFrom, d.editorTo, text);
		}
		this.dialog = null;
	}

	openPalettes(): void {
		this.panelShown = true;
		this.panelOpenings++;
	}

	closePalettes(): void {
		this.panelShown = false;
	}

	/** Adds each piece of the text to the project dictionary; rejects when a piece failed. */
	async addToDictionary(text: string): Promise<void> {
		try {
			for (const piece of dictionaryPieces(text)) {
				await addToDictionary(piece);
			}
		} catch (err) {
			showCommandError(err, 'Could not add the word to the dictionary');
			throw err;
		}
		this.respell();
	}

	/** Adds the text, whole, to the project's ignored words; rejects when that failed. */
	async ignore(text: string): Promise<void> {
		try {
			await addIgnoredWord(text);
		} catch (err) {
			showCommandError(err, 'Could not ignore the word');
			throw err;
		}
		this.respell();
	}

	private respell(): void {
		const ed = this.editor();
		ed?.clearSpellCache();
		ed?.rescan();
	}
}

export const wordTools = new WordTools(() => ws.handle?.current() ?? null);
// The custom words and the ignored words are the project's: the verdicts go with it.
onLeaveProject({
	reset: () => {
		wordTools.dialog = null;
		wordTools.panelShown = false;
		wordTools.spell.clear();
	}
});
