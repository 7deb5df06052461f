// The projects of the projects folder in display order: by title in the locale's collation,
// then the files of the user's saved order moved behind the others, in that order.

export interface ProjectEntry {
	id: string;
	filename: string;
	filepath: string;
	title: string;
}

const EXTENSION = '.tlw';

/** Project entries for the `.tlw` names among `names` (the extension compared with case). */
export function projectEntries(dir: string, names: readonly string[]): ProjectEntry[] {
	return names
		.filter((name) => name.endsWith(EXTENSION))
		.map((name) => ({
			id: name,
			filename: name,
			filepath: `${dir}/${name}`,
			title: name.slice(0, -EXTENSION.length)
		}));
}

/** Sorts by title, then puts files named in `order` last, by their (last) position there. */
export function orderProjects(entries: readonly ProjectEntry[], order: unknown): ProjectEntry[] {
	const byTitle = [...entries].sort((a, b) => a.title.localeCompare(b.title));
	if (!Array.isArray(order) || order.length === 0) {
		return byTitle;
	}
	const position = new Map<unknown, number>();
	order.forEach((name, i) => position.set(name, i));
	const unplaced = byTitle.filter((e) => !position.has(e.filename));
	const placed = byTitle
		.filter((e) => position.has(e.filename))
		.sort((a, b) => position.get(a.filename)! - position.get(b.filename)!);
	return [...unplaced, ...placed];
}
