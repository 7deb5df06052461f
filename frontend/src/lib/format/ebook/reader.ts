// The device preview's small rules: the jump field's reading, and the pagination time limit.

/** How many characters one preview location holds. */
export const LOCATION_CHARS = 1024;
/** After this long the preview is shown unpaginated while locations are still being counted. */
export const LOCATIONS_LIMIT_MS = 15_000;

/** The location a jump field's text goes to (1..total), or null when it is not a whole number. */
export function jumpTarget(text: string, total: number): number | null {
	const t = text.trim();
	if (!/^[+-]?\d+$/.test(t)) {
		return null;
	}
	return Math.min(Math.max(1, Number(t)), Math.max(1, total));
}

/** Width of the jump field: the total's digits plus 1.5 characters. */
export function jumpFieldWidth(total: number): string {
	return `${String(total).length + 1.5}ch`;
}
