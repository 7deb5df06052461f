// What the project frame works out from its route and its window: the section of the current
// page, the navigation entries, the layout (wide or compact), the book switcher's short title and
// whether a route's file name may be opened at all.

export type Section =
	| 'editor'
	| 'kanban'
	| 'palettes'
	| 'stats'
	| 'timeflow'
	| 'format'
	| 'flowcharts'
	| 'sprints'
	| 'book-settings'
	| 'outline'
	| 'entity-config';

/** Sections that own a path of their own, in the order a path is tested against them. */
const PATH_SECTIONS: readonly Section[] = [
	'kanban',
	'palettes',
	'stats',
	'timeflow',
	'format',
	'flowcharts',
	'sprints',
	'book-settings',
	'outline',
	'entity-config'
];

/** The first section whose name ends the path after a "/" or stands between slashes; else editor. */
export function sectionFromPath(path: string): Section {
	for (const s of PATH_SECTIONS) {
		if (path.endsWith(`/${s}`) || path.includes(`/${s}/`)) {
			return s;
		}
	}
	return 'editor';
}

/** The navigation entries in order: section, route, icon and label. */
export const NAV_ENTRIES = [
	{ section: 'editor', route: '/project/[filename]', icon: 'bi-pencil-square', label: 'Editor' },
	{ section: 'kanban', route: '/project/[filename]/kanban', icon: 'bi-kanban', label: 'Kanban' },
	{
		section: 'flowcharts',
		route: '/project/[filename]/flowcharts',
		icon: 'bi-diagram-3',
		label: 'Flow Charts'
	},
	{
		section: 'palettes',
		route: '/project/[filename]/palettes',
		icon: 'bi-palette2',
		label: 'Palettes'
	},
	{ section: 'stats', route: '/project/[filename]/stats', icon: 'bi-graph-up', label: 'Stats' },
	{
		section: 'timeflow',
		route: '/project/[filename]/timeflow',
		icon: 'bi-clock-history',
		label: 'Time Flow'
	},
	{
		section: 'sprints',
		route: '/project/[filename]/sprints',
		icon: 'bi-stopwatch',
		label: 'Sprints'
	},
	{ section: 'format', route: '/project/[filename]/format', icon: 'bi-type', label: 'Formatting' }
] as const satisfies readonly { section: Section; route: string; icon: string; label: string }[];

const OTHER_SECTION_LABELS: Record<
	Exclude<Section, (typeof NAV_ENTRIES)[number]['section']>,
	string
> = {
	'book-settings': 'Book Settings',
	outline: 'Chapter Outline',
	'entity-config': 'Entity Configuration'
};

/** The document title of a project page: the section's name and the manuscript's title. */
export function pageTitle(section: Section, title: string): string {
	const label =
		NAV_ENTRIES.find((e) => e.section === section)?.label ??
		OTHER_SECTION_LABELS[section as keyof typeof OTHER_SECTION_LABELS];
	return title ? `${label} — ${title}` : label;
}

/** The route parameter of a project's routes: the URL-encoded file name. */
export function routeParams(filename: string): { filename: string } {
	return { filename: encodeURIComponent(filename) };
}

/** The file name without its first ".tlw". */
export function projectTitle(filename: string): string {
	return filename.replace('.tlw', '');
}

/**
 * The manuscript's title as screens and exports show it: the active book's title, or the file
 * name without ".tlw" while that title is empty.
 */
export function manuscriptTitle(bookTitle: string | null | undefined, filename: string): string {
	return bookTitle?.trim() || projectTitle(filename);
}

const SHORT_TITLE_LENGTH = 20;

/** The switcher's title: "Book" for none; past 20 characters the first 20, trimmed, and "…". */
export function shortBookTitle(title: string | null | undefined): string {
	if (!title) {
		return 'Book';
	}
	const chars = [...title];
	if (chars.length <= SHORT_TITLE_LENGTH) {
		return title;
	}
	return `${chars.slice(0, SHORT_TITLE_LENGTH).join('').trimEnd()}…`;
}

const BASE_FONT_PX = 16;
const COMPACT_BELOW_PX = 1450;

/** The root font size over 16 px; a size that cannot be read counts as 16. */
export function zoomFactor(rootFontSize: string | null | undefined): number {
	const px = parseFloat(rootFontSize ?? '');
	return Number.isFinite(px) && px > 0 ? px / BASE_FONT_PX : 1;
}

/** True when the window, measured in unzoomed pixels, is narrower than 1450. */
export function isCompact(innerWidth: number, zoom: number): boolean {
	return innerWidth / zoom < COMPACT_BELOW_PX;
}

/**
 * Why a route's file name may not be opened, or null when it may: it must name a ".tlw" file
 * directly inside the projects folder, so no separators and no "." or "..".
 */
export function routeFilenameProblem(filename: string): string | null {
	if (
		filename === '' ||
		filename.includes('/') ||
		filename.includes('\\') ||
		filename === '.' ||
		filename === '..' ||
		filename.includes('\0')
	) {
		return `"${filename}" is not a project file name`;
	}
	if (!filename.endsWith('.tlw') || filename === '.tlw') {
		return `"${filename}" is not a project file (.tlw)`;
	}
	return null;
}

/** The series manager's book deletion: the trimmed, lower-cased text is "delete". */
export function bookDeleteConfirmed(text: string): boolean {
	return text.trim().toLowerCase() === 'delete';
}

/** "1 chapter", "3 chapters". */
export function chapterCountText(n: number): string {
	return `${n} ${n === 1 ? 'chapter' : 'chapters'}`;
}
