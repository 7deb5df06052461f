// File names of new projects. The name keeps only the letters a-z and the digits of the title,
// lower-cased, with every other run of characters turned into one hyphen.

/** "My Story!" gives "my-story", "Café Noir" gives "caf-noir"; may give the empty text. */
export function projectSlug(name: string): string {
	return name
		.toLowerCase()
		.replace(/[^a-z0-9]+/g, '-')
		.replace(/^-/, '')
		.replace(/-$/, '');
}

const FALLBACK_SLUG = 'untitled';

/**
 * Chooses the file name for a new project. A title with letters a-z or digits gives its slug and
 * fails when that file exists; any other title gets "untitled", "untitled-2", ... whichever is free.
 */
export async function projectFileName(
	name: string,
	exists: (fileName: string) => Promise<boolean>
): Promise<string> {
	const slug = projectSlug(name);
	if (slug) {
		const fileName = `${slug}.tlw`;
		if (await exists(fileName)) {
			throw new Error(`A project file named ${fileName} already exists`);
		}
		return fileName;
	}
	for (let n = 1; ; n++) {
		const fileName = n === 1 ? `${FALLBACK_SLUG}.tlw` : `${FALLBACK_SLUG}-${n}.tlw`;
		if (!(await exists(fileName))) {
			return fileName;
		}
	}
}
