// File names of new projects. Latin letters with diacritics first become their base letters
// ("é" → "e", "ß" → "ss"); the name then keeps only the letters a-z and the digits of the title,
// lower-cased, with every other run of characters turned into one hyphen.

/** Latin letters that do not decompose into a base letter and marks, with their ASCII forms. */
const LATIN_ASCII: Readonly<Record<string, string>> = {
	ß: 'ss',
	æ: 'ae',
	œ: 'oe',
	ø: 'o',
	đ: 'd',
	ð: 'd',
	þ: 'th',
	ł: 'l',
	ħ: 'h',
	ı: 'i',
	ŀ: 'l',
	ŋ: 'n',
	ſ: 's'
};

/** The text with Latin letters reduced to ASCII where they have an ASCII base; others unchanged. */
export function latinToAscii(text: string): string {
	return text
		.normalize('NFKD')
		.replace(/\p{M}+/gu, '')
		.replace(/[ßæœøđðþłħıŀŋſ]/g, (c) => LATIN_ASCII[c] ?? c);
}

/** "My Story!" gives "my-story", "Café Noir" gives "cafe-noir"; may give the empty text. */
export function projectSlug(name: string): string {
	return latinToAscii(name.toLowerCase())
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
