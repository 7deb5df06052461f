// The keys of a format profile's eight settings categories: each category's defaults in stored
// order and the few value lists other modules share, built from the settings catalogue
// (src/format/settings_catalogue.json, through the generated settings-fields.ts), which the
// typesetting reads too; the editors take each control's label, hint, values and range from it
// through setting-props.ts, and the e-book builder and its style sheet import the defaults from
// here. Trim sizes, the print services that offer them, and the recommended margins per trim live
// here too, since the Target Format and Print Layout editors share them.
import {
	SETTINGS_CATEGORIES,
	SLOT_FIELDS,
	SLOT_NAMES as CATALOGUE_SLOT_NAMES,
	VALUE_LISTS,
	type SettingField
} from './settings-fields';

export interface Choice<T extends string | number | boolean = string | number | boolean> {
	value: T;
	label: string;
	hint?: string;
}

/** A settings category as stored: an object of JSON values. */
export type CategoryObject = Record<string, unknown>;

/** The catalogue entry of `key` in `category` (a slot field for the category "slot"). */
export function settingField(category: string, key: string): SettingField {
	const field = category === 'slot' ? SLOT_FIELDS[key] : SETTINGS_CATEGORIES[category]?.fields[key];
	if (!field) {
		throw new Error(`no setting ${category}.${key}`);
	}
	return field;
}

/** The values the editors offer for a key, with their labels. */
const choices = <T extends string | number | boolean>(category: string, key: string) =>
	(settingField(category, key).values ?? []) as Choice<T>[];

/** A category's defaults in stored order. */
const defaults = (fields: Record<string, SettingField>): CategoryObject =>
	Object.fromEntries(Object.entries(fields).map(([key, f]) => [key, f.default]));

const categoryDefaults = (category: string) => defaults(SETTINGS_CATEGORIES[category].fields);

export const ALIGNS = VALUE_LISTS.align as Choice<string>[];

// Chapter headings ------------------------------------------------------------------------------

/** The three elements of a chapter heading, each with its key prefix and label. */
export const HEADING_ELEMENTS = (['number', 'title', 'subtitle'] as const).map((prefix) => ({
	prefix,
	label: settingField('chapter_headings', `${prefix}_enabled`).label as string
}));

export const IMAGE_POSITIONS = choices<string>('chapter_headings', 'image_position');

export const CHAPTER_HEADINGS_DEFAULTS: Readonly<CategoryObject> =
	categoryDefaults('chapter_headings');

// Paragraph ---------------------------------------------------------------------------------------

export const PARAGRAPH_DEFAULTS: Readonly<CategoryObject> = categoryDefaults('paragraph');

// Headings ----------------------------------------------------------------------------------------

export const HEADING_LEVELS = (['h2', 'h3', 'h4'] as const).map((level) => {
	const f = settingField('headings', `${level}_enabled`);
	return { level, label: f.label as string, hint: f.hint as string };
});

export const HEADINGS_DEFAULTS: Readonly<CategoryObject> = categoryDefaults('headings');

// Breaks ------------------------------------------------------------------------------------------

export const BREAK_STYLES = choices<string>('breaks', 'style') as (Choice<string> & {
	preview: string | null;
})[];

export const BREAKS_DEFAULTS: Readonly<CategoryObject> = categoryDefaults('breaks');

/** True for the image types a break image may have (png, svg, jpeg; letter case ignored). */
export function breakImageAccepted(mimeType: string): boolean {
	return ['image/png', 'image/svg+xml', 'image/jpeg', 'image/jpg'].includes(mimeType.toLowerCase());
}

// Print layout ------------------------------------------------------------------------------------

export interface Margins {
	top: number;
	bottom: number;
	outside: number;
	inside: number;
}

/** The print layout defaults: the margins start from the profile's scalar columns. */
export function printLayoutDefaults(profile: Partial<Record<string, unknown>>): CategoryObject {
	const fromProfile = (column: string, fallback: unknown) =>
		typeof profile[column] === 'number' && Number.isFinite(profile[column])
			? profile[column]
			: fallback;
	return Object.fromEntries(
		Object.entries(SETTINGS_CATEGORIES.print_layout.fields).map(([key, f]) => [
			key,
			f.profile ? fromProfile(f.profile, f.default) : f.default
		])
	);
}

const RECOMMENDED_MARGINS: { width: number; height: number; margins: Margins }[] = [
	{ width: 6, height: 9, margins: { top: 1, bottom: 0.875, outside: 0.625, inside: 0.875 } },
	{ width: 5.5, height: 8.5, margins: { top: 0.825, bottom: 0.825, outside: 0.625, inside: 0.75 } },
	{ width: 5, height: 8, margins: { top: 0.75, bottom: 0.875, outside: 0.625, inside: 0.75 } },
	{
		width: 5.83,
		height: 8.27,
		margins: { top: 0.75, bottom: 0.875, outside: 0.625, inside: 0.75 }
	},
	{ width: 8.5, height: 11, margins: { top: 1, bottom: 1, outside: 0.75, inside: 1 } },
	{ width: 4.5, height: 7.2, margins: { top: 0.5, bottom: 0.5, outside: 0.4, inside: 0.4 } },
	{ width: 5, height: 7.5, margins: { top: 0.5, bottom: 0.5, outside: 0.4, inside: 0.4 } }
];

/** How close a size must be to count as the same trim, in inches. */
export const TRIM_TOLERANCE_IN = 0.05;

// Sizes are decimal fractions of an inch, so a difference of exactly the tolerance can come out a
// hair above it in floating point.
const EPSILON = 1e-9;

export function sameTrim(w1: number, h1: number, w2: number, h2: number): boolean {
	const near = (a: number, b: number) => Math.abs(a - b) <= TRIM_TOLERANCE_IN + EPSILON;
	return near(w1, w2) && near(h1, h2);
}

/** The recommended margins for a trim: its row of the table, else the 6 × 9 row scaled by height. */
export function recommendedMargins(width: number, height: number): Margins {
	const row = RECOMMENDED_MARGINS.find((r) => sameTrim(r.width, r.height, width, height));
	if (row) {
		return { ...row.margins };
	}
	const s = height / 9;
	return { top: 1 * s, bottom: 0.875 * s, outside: 0.625 * s, inside: 0.875 * s };
}

// Typography --------------------------------------------------------------------------------------

export const TYPOGRAPHY_CONSTANTS = categoryDefaults('typography') as {
	font: string;
	size_pt: number;
	line_spacing: number;
};

// Header and footer -------------------------------------------------------------------------------

export const SLOT_CONTENTS = choices<string>('slot', 'content');

export const SLOT_SIDES = ['verso', 'recto'] as const;
export const SLOT_BANDS = ['header', 'footer'] as const;
export const SLOT_POSITIONS = ['left', 'center', 'right'] as const;

/** The twelve slot names: side, band and position joined with underscores. */
export const SLOT_NAMES: string[] = CATALOGUE_SLOT_NAMES;

export interface Slot {
	content: string;
	custom: string;
	font: string;
	size_pt: number;
	style: string;
	[field: string]: unknown;
}

export const SLOT_DEFAULT = defaults(SLOT_FIELDS) as Readonly<Slot>;

export const HEADER_FOOTER_DEFAULTS: Readonly<CategoryObject> = {
	...categoryDefaults('header_footer'),
	slots: Object.fromEntries(SLOT_NAMES.map((name) => [name, { ...SLOT_DEFAULT }]))
};

// Target format -----------------------------------------------------------------------------------

export interface PrintService {
	id: string;
	label: string;
	short: string;
}

export const PRINT_SERVICES: PrintService[] = [
	{ id: 'kdp', label: 'KDP', short: 'KDP' },
	{ id: 'kdpHc', label: 'KDP Hardcover', short: 'KDP HC' },
	{ id: 'is', label: 'IngramSpark', short: 'IS' },
	{ id: 'lulu', label: 'Lulu', short: 'Lulu' },
	{ id: 'bn', label: 'B&N Press', short: 'B&N' },
	{ id: 'd2d', label: 'Draft2Digital', short: 'D2D' },
	{ id: 'bb', label: 'BookBaby', short: 'BB' }
];

export interface TrimSize {
	width: number;
	height: number;
	name?: string;
	services: string[];
}

export interface TrimGroup {
	label: string;
	hint: string;
	sizes: TrimSize[];
}

const ALL = PRINT_SERVICES.map((s) => s.id);
const size = (width: number, height: number, services: string[], name?: string): TrimSize =>
	name ? { width, height, services, name } : { width, height, services };

export const TRIM_GROUPS: TrimGroup[] = [
	{
		label: 'Fiction / Standard',
		hint: 'Most common for novels and general fiction',
		sizes: [
			size(5, 8, ALL),
			size(5.25, 8, ['kdp', 'is', 'bn', 'd2d']),
			size(5.5, 8.5, ALL),
			size(6, 9, ALL)
		]
	},
	{
		label: 'Additional Trade',
		hint: 'Less common trade sizes for specific markets',
		sizes: [
			size(5.06, 7.81, ['kdp', 'is', 'bn']),
			size(5.5, 8.25, ['bn']),
			size(6.14, 9.21, ['kdp', 'kdpHc', 'is', 'lulu', 'd2d']),
			size(6.69, 9.61, ['kdp', 'kdpHc', 'is', 'd2d'])
		]
	},
	{
		label: 'International',
		hint: 'Standard metric sizes used outside the US',
		sizes: [
			size(5.83, 8.27, ['is', 'lulu', 'bn'], 'A5'),
			size(5.31, 8.46, [], 'Demy'),
			size(4.72, 7.48, ['is'], 'B-format'),
			size(4.92, 7.48, []),
			size(8.27, 11.69, ['is', 'lulu', 'bn'], 'A4')
		]
	},
	{
		label: 'Mass Market',
		hint: 'Smaller paperbacks — romance, thriller, mystery',
		sizes: [
			size(4.25, 6.875, ['lulu', 'bb']),
			size(4.25, 7, ['is', 'bn']),
			size(4.37, 7, ['is', 'bn']),
			size(4, 6, ['is', 'bn']),
			size(4.12, 6.75, [])
		]
	},
	{
		label: 'Large Format / Nonfiction',
		hint: 'Textbooks, cookbooks, workbooks, manuals',
		sizes: [
			size(7, 10, ['kdp', 'kdpHc', 'is', 'lulu', 'bn', 'bb']),
			size(7.44, 9.69, ['kdp', 'kdpHc', 'is', 'lulu', 'd2d']),
			size(7.5, 9.25, ['kdp', 'kdpHc', 'is', 'bn', 'd2d']),
			size(8, 10, ['kdp', 'kdpHc', 'is', 'bn', 'd2d', 'bb']),
			size(8.25, 11, ['is', 'bn']),
			size(8.5, 11, ALL)
		]
	},
	{
		label: "Square / Children's",
		hint: 'Picture books, art books, coffee table books',
		sizes: [
			size(7.5, 7.5, ['lulu', 'bb']),
			size(8, 8, ['is']),
			size(8.25, 8.25, ['kdp']),
			size(8.5, 8.5, ['kdp', 'is', 'lulu', 'bb']),
			size(10, 10, ['bb'])
		]
	},
	{
		label: 'Landscape',
		hint: "Wide-format for photo books and children's books",
		sizes: [
			size(9, 7, ['is', 'lulu', 'bb']),
			size(10, 8, ['is']),
			size(11, 8.5, ['is', 'bn', 'bb'])
		]
	}
];

/** The smallest custom trim side accepted, in inches. */
export const MIN_CUSTOM_TRIM_IN = 2;

/** The custom trim the author typed, in inches: null when either side is not a finite number or
 *  is below the smallest side accepted. Millimetres are divided by 25.4. */
export function customTrim(
	width: number | null,
	height: number | null,
	unit: 'in' | 'mm'
): { width: number; height: number } | null {
	const inches = (v: number | null) => (v === null ? NaN : unit === 'mm' ? v / 25.4 : v);
	const w = inches(width);
	const h = inches(height);
	if (
		!Number.isFinite(w) ||
		!Number.isFinite(h) ||
		w < MIN_CUSTOM_TRIM_IN ||
		h < MIN_CUSTOM_TRIM_IN
	) {
		return null;
	}
	return { width: w, height: h };
}

/** The column each category editor writes and its debounce delay in milliseconds. */
export const EDITOR_COLUMNS: Record<string, { column: string; delayMs: number }> = {
	'chapter-headings': { column: 'chapter_headings_json', delayMs: 250 },
	paragraph: { column: 'paragraph_json', delayMs: 250 },
	headings: { column: 'headings_json', delayMs: 250 },
	breaks: { column: 'breaks_json', delayMs: 250 },
	'print-layout': { column: 'print_layout_json', delayMs: 300 },
	typography: { column: 'typography_json', delayMs: 200 },
	'header-footer': { column: 'header_footer_json', delayMs: 250 }
};
