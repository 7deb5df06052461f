// The device preview's small rules: the jump field's reading, the pagination time limit, and where
// in the preview book each chapter and matter page starts.
import { isIncluded } from '../matter';
import type { EbookSource } from './request';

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

/**
 * The preview book's content file of every chapter and included matter page, keyed as the page
 * list names its entries ("tlw-ch-{id}", "tlw-fp-{id}"). The back end numbers the files of each
 * kind from 0 in the order the request sends them: chapters in list order, matter pages of each
 * side in list order without those excluded from the profile.
 */
export function sectionFiles(
	source: Pick<EbookSource, 'profile' | 'chapters' | 'pages' | 'exclusions'>
): Record<string, string> {
	const file = (kind: string, index: number) => `${kind}_${String(index).padStart(2, '0')}.xhtml`;
	const files: Record<string, string> = {};
	source.chapters.forEach((c, i) => {
		files[`tlw-ch-${c.id}`] = file('chapter', i);
	});
	for (const position of ['front', 'back']) {
		source.pages
			.filter(
				(p) => p.position === position && isIncluded(p.id, source.profile.id, source.exclusions)
			)
			.forEach((p, i) => {
				files[`tlw-fp-${p.id}`] = file(position, i);
			});
	}
	return files;
}
