// Stored times ("YYYY-MM-DD HH:MM:SS", UTC) shown as the locale's date.

/** The date of a stored time in the locale's format; the text itself when it is no time. */
export function localeDate(stored: string): string {
	const d = new Date(`${stored.replace(' ', 'T')}Z`);
	return Number.isNaN(d.getTime()) ? stored : d.toLocaleDateString();
}
