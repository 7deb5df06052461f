// The editor menu's word entries: the word dialog, the palette panel, and declaring the word good
// (the dictionary for a misspelt word, the ignore list for any word shorter than 60 characters).
import type { MenuContext, MenuItem } from '$lib/editor/context-menu';

/** Words this long or longer are offered no ignore entry. */
export const MAX_IGNORE_LENGTH = 60;

export interface WordMenuHandlers {
	openDialog: (ctx: MenuContext) => void;
	openPalettes: () => void;
	/** Rejects when the command failed (the menu then stays open). */
	addToDictionary: (word: string) => Promise<void>;
	ignore: (word: string) => Promise<void>;
}

export function wordMenuItems(ctx: MenuContext, h: WordMenuHandlers): MenuItem[] {
	const palettes: MenuItem = {
		label: 'Word Palettes...',
		icon: 'palette',
		group: 'top',
		run: () => h.openPalettes()
	};
	const items: MenuItem[] = ctx.isMisspelled
		? [
				{
					label: 'Spelling & Synonyms...',
					icon: 'spellcheck',
					group: 'top',
					run: () => h.openDialog(ctx)
				},
				palettes,
				{
					label: 'Add to dictionary',
					icon: 'journal-plus',
					group: 'top',
					run: () => h.addToDictionary(ctx.word)
				}
			]
		: [
				{ label: 'Synonyms...', icon: 'book', group: 'top', run: () => h.openDialog(ctx) },
				palettes
			];
	if (Array.from(ctx.word).length < MAX_IGNORE_LENGTH) {
		items.push({
			label: `Ignore "${ctx.word}" for spell check`,
			icon: 'eye-slash',
			group: 'word',
			run: () => h.ignore(ctx.word)
		});
	}
	return items;
}
