// The status bar's texts, with the locale's digit grouping.
const fmt = (n: number) => n.toLocaleString();

export function chapterCountText(title: string, words: number): string {
	return `${title} \u00b7 ${fmt(words)} words`;
}

/** "N word selected" / "N words selected", or empty for no selected words. */
export function selectedText(words: number): string {
	return words > 0 ? `${fmt(words)} ${words === 1 ? 'word' : 'words'} selected` : '';
}

export function totalText(words: number): string {
	return `${fmt(words)} total`;
}
