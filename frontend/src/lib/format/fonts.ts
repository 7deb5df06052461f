// The font families the pickers offer: asked of the back end once while the front end runs and
// shared by every picker. A failed ask is logged and leaves the list empty.
import { listSystemFonts } from '$lib/api';

let families: Promise<string[]> | null = null;

export function systemFonts(load: () => Promise<string[]> = listSystemFonts): Promise<string[]> {
	families ??= load().catch((err: unknown) => {
		console.error('[fonts] failed to load system fonts:', err);
		return [];
	});
	return families;
}

/** Forgets the list; for tests. */
export function resetSystemFonts(): void {
	families = null;
}

/** The families whose name holds the query, letter case ignored. */
export function filterFonts(list: readonly string[], query: string): string[] {
	const q = query.trim().toLowerCase();
	return q === '' ? [...list] : list.filter((f) => f.toLowerCase().includes(q));
}

/** A family name as a CSS font-family value: quoted, so any name stays one family. */
export function cssFamily(name: string): string {
	return `"${name.replace(/["\\]/g, '\\$&')}"`;
}
