// The keys of a format profile's eight settings categories: for each key the values the editors
// offer with their labels and the default an editor starts from. The typesetting generator reads
// the same keys on the back end; the e-book builder and its style sheet import them from here.
// Trim sizes, the print services that offer them, and the recommended margins per trim live here
// too, since the Target Format and Print Layout editors share them.

export interface Choice<T extends string | number | boolean = string | number | boolean> {
	value: T;
	label: string;
	hint?: string;
}

/** A settings category as stored: an object of JSON values. */
export type CategoryObject = Record<string, unknown>;

const labelled = <T extends string | number>(values: T[], unit: string): Choice<T>[] =>
	values.map((value) => ({ value, label: `${value} ${unit}` }));

export const ALIGNS: Choice<string>[] = [
	{ value: 'left', label: 'Left' },
	{ value: 'center', label: 'Center' },
	{ value: 'right', label: 'Right' }
];

export const TEXT_STYLES: Choice<string>[] = [
	{ value: 'regular', label: 'Regular' },
	{ value: 'bold', label: 'Bold' },
	{ value: 'italic', label: 'Italic' },
	{ value: 'smallcaps', label: 'Small Caps' },
	{ value: 'uppercase', label: 'Uppercase' }
];

// Chapter headings ------------------------------------------------------------------------------

export const NUMBER_FORMATS: Choice<string>[] = [
	{ value: 'none', label: 'No number' },
	{ value: 'numeric', label: '1' },
	{ value: 'chapter_numeric', label: 'Chapter 1' },
	{ value: 'word', label: 'One' },
	{ value: 'chapter_word', label: 'Chapter One' },
	{ value: 'roman', label: 'I' },
	{ value: 'chapter_roman', label: 'Chapter I' }
];

/** The three elements of a chapter heading, each with its key prefix, label and size list. */
export const HEADING_ELEMENTS = [
	{
		prefix: 'number',
		label: 'Chapter Number',
		sizes: labelled([9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36, 42], 'pt')
	},
	{
		prefix: 'title',
		label: 'Chapter Title',
		sizes: labelled([12, 14, 16, 18, 20, 24, 28, 32, 36, 42, 48, 54], 'pt')
	},
	{
		prefix: 'subtitle',
		label: 'Chapter Subtitle',
		sizes: labelled([9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32], 'pt')
	}
] as const;

export const START_ON: Choice<string>[] = [
	{ value: 'any', label: 'Any page' },
	{ value: 'recto', label: 'Right page (recto) only' },
	{ value: 'verso', label: 'Left page (verso) only' }
];

export const IMAGE_SOURCES: Choice<boolean>[] = [
	{ value: true, label: 'Use individual chapter images' },
	{ value: false, label: 'Use a single image for all chapters' }
];

export const IMAGE_POSITIONS: Choice<string>[] = [
	{ value: 'above_number', label: 'Above chapter number' },
	{ value: 'between_number_title', label: 'Between number and title' },
	{ value: 'between_title_subtitle', label: 'Between title and subtitle' },
	{ value: 'below_heading', label: 'Below heading block' },
	{ value: 'cover_heading', label: 'Cover entire heading area' },
	{ value: 'dedicated_page', label: 'Dedicated image page' }
];

export const CHAPTER_HEADINGS_DEFAULTS: Readonly<CategoryObject> = {
	number_enabled: false,
	number_format: 'numeric',
	number_font: '',
	number_size_pt: 14,
	number_align: 'center',
	number_style: 'uppercase',
	number_tracking_em: 0,
	title_enabled: true,
	title_font: '',
	title_size_pt: 18,
	title_align: 'center',
	title_style: 'regular',
	title_tracking_em: 0,
	subtitle_enabled: true,
	subtitle_font: '',
	subtitle_size_pt: 12,
	subtitle_align: 'center',
	subtitle_style: 'italic',
	subtitle_tracking_em: 0,
	sink_em: 6,
	space_number_title_em: 1.5,
	space_title_subtitle_em: 0.8,
	space_after_heading_em: 3,
	start_on: 'any',
	rule_above: false,
	rule_below: false,
	rule_thickness_pt: 0.5,
	image_enabled: false,
	image_individual: true,
	image_default_id: null,
	image_position: 'below_heading',
	image_width_pct: 50,
	image_align: 'center',
	image_light_text: false,
	image_dedicated_page: false
};

// Paragraph ---------------------------------------------------------------------------------------

export const DROP_CAP_LINES = labelled([2, 3, 4, 5], 'lines');

export const QUOTE_MODES: Choice<string>[] = [
	{
		value: 'first_char',
		label: 'First character only',
		hint: "Always the very first character — even if it's a quote mark"
	},
	{
		value: 'both_together',
		label: 'Include through first letter',
		hint: 'Quote mark + first letter enlarged together as a unit'
	},
	{
		value: 'letter_only',
		label: 'First letter only',
		hint: 'Skip punctuation — only the first letter drops, quote stays in body text'
	},
	{
		value: 'disable_on_dialogue',
		label: 'No drop cap on dialogue',
		hint: 'Skip the drop cap entirely when a paragraph opens with a quote'
	}
];

export const SMALL_CAPS_WORDS: Choice<number>[] = [
	{ value: 3, label: 'First 3 words' },
	{ value: 5, label: 'First 5 words' },
	{ value: 8, label: 'First 8 words' },
	{ value: -1, label: 'To end of first line' }
];

export const APPLY_WHEN: Choice<string>[] = [
	{ value: 'chapter', label: 'Chapter starts only' },
	{ value: 'breaks', label: 'After scene breaks only' },
	{ value: 'both', label: 'Chapter starts and after scene breaks' }
];

export const PARAGRAPH_STYLES: Choice<string>[] = [
	{ value: 'indented', label: 'Indented first line' },
	{ value: 'spaced', label: 'Block spacing (no indent)' },
	{ value: 'both', label: 'Both indent and spacing' }
];

export const WIDOW_MAX_LINES = labelled([2, 3, 5, 8, 12], 'lines');

export const HYPHEN_LADDERS: Choice<number>[] = [
	{ value: 2, label: 'Strongly' },
	{ value: 3, label: 'Moderately' },
	{ value: 4, label: 'Slightly' },
	{ value: 99, label: 'Not at all' }
];

export const SHORT_LAST_LINES: Choice<number>[] = [
	{ value: 0, label: 'Allow' },
	{ value: 3, label: 'Mild' },
	{ value: 5, label: 'Standard' },
	{ value: 8, label: 'Strong' }
];

export const HYPHEN_AGGRESSIVENESS: Choice<string>[] = [
	{ value: 'low', label: 'Low: fewer hyphens, more uneven spacing' },
	{ value: 'normal', label: 'Normal: balanced' },
	{ value: 'high', label: 'High: more hyphens, tighter justification' }
];

export const PARAGRAPH_DEFAULTS: Readonly<CategoryObject> = {
	drop_cap_enabled: false,
	drop_cap_lines: 2,
	drop_cap_font: '',
	drop_cap_color: '#000000',
	drop_cap_quote_mode: 'letter_only',
	drop_cap_fill_pct: 100,
	drop_cap_continue: false,
	drop_cap_ignore_indent: false,
	small_caps_enabled: false,
	small_caps_words: 5,
	apply_when: 'chapter',
	paragraph_style: 'indented',
	indent_em: 1.5,
	spacing_em: 0.5,
	fix_widows: true,
	widow_max_lines: 3,
	max_consecutive_hyphens: 3,
	last_line_min_chars: 5,
	hyphen_aggressiveness: 'normal'
};

// Headings ----------------------------------------------------------------------------------------

export const HEADING_LEVELS = [
	{ level: 'h2', label: 'Heading 2', hint: 'Major section dividers within a chapter' },
	{ level: 'h3', label: 'Heading 3', hint: 'Sub-sections' },
	{ level: 'h4', label: 'Heading 4', hint: 'Minor divisions' }
] as const;

export const SUBHEADING_SIZES = labelled([9, 10, 11, 12, 13, 14, 16, 18, 20, 24], 'pt');

const LEVEL_SIZE: Record<string, number> = { h2: 16, h3: 13, h4: 11 };
const LEVEL_STYLE: Record<string, string> = { h2: 'bold', h3: 'bold', h4: 'italic' };

export const HEADINGS_DEFAULTS: Readonly<CategoryObject> = Object.fromEntries([
	['no_indent_after', true],
	...HEADING_LEVELS.flatMap(({ level }) => [
		[`${level}_enabled`, true],
		[`${level}_font`, ''],
		[`${level}_size_pt`, LEVEL_SIZE[level]],
		[`${level}_align`, 'left'],
		[`${level}_style`, LEVEL_STYLE[level]],
		[`${level}_tracking_em`, 0],
		[`${level}_space_above_em`, 1.5],
		[`${level}_space_below_em`, 0.8],
		[`${level}_keep_with_next`, true],
		[`${level}_rule_above`, false],
		[`${level}_rule_below`, false]
	])
]);

// Breaks ------------------------------------------------------------------------------------------

export const BREAK_STYLES: (Choice<string> & { preview: string | null })[] = [
	{ value: 'none', label: 'None', preview: '(nothing)' },
	{ value: 'blank', label: 'Blank line only', preview: '' },
	{ value: 'dinkus', label: 'Dinkus', preview: '* * *' },
	{ value: 'asterism', label: 'Asterism', preview: '⁂' },
	{ value: 'rule', label: 'Horizontal rule', preview: '—————' },
	{ value: 'custom', label: 'Custom text', preview: null },
	{ value: 'image', label: 'Image (PNG/SVG)', preview: null }
];

export const BREAKS_DEFAULTS: Readonly<CategoryObject> = {
	style: 'dinkus',
	custom_text: '* * *',
	space_above_em: 1.2,
	space_below_em: 1.2,
	keep_with_content: true,
	image_id: null,
	image_width_pct: 25
};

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
	const num = (key: string, fallback: number) =>
		typeof profile[key] === 'number' && Number.isFinite(profile[key]) ? profile[key] : fallback;
	return {
		margin_top_in: num('margin_top_in', 0.875),
		margin_bottom_in: num('margin_bottom_in', 0.875),
		margin_outside_in: num('margin_outside_in', 0.625),
		margin_inside_in: num('margin_inside_in', 0.875),
		justify: true,
		hyphens: true,
		bleed_enabled: false,
		bleed_in: 0.125
	};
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

export const FONT_SIZES = labelled([9, 10, 11, 12, 13, 14, 15, 16, 17, 18], 'pt');

export const LINE_SPACINGS: Choice<number>[] = [
	{ value: 1.15, label: 'Single' },
	{ value: 1.25, label: '1.25' },
	{ value: 1.5, label: '1.5' },
	{ value: 1.75, label: '1.75' },
	{ value: 2, label: 'Double' }
];

export const TYPOGRAPHY_CONSTANTS = { font: 'Liberation Serif', size_pt: 11, line_spacing: 1.4 };

// Header and footer -------------------------------------------------------------------------------

export const SLOT_CONTENTS: Choice<string>[] = [
	{ value: 'none', label: 'Empty' },
	{ value: 'page_number', label: 'Page Number' },
	{ value: 'book_title', label: 'Book Title' },
	{ value: 'chapter_title', label: 'Chapter Title' },
	{ value: 'author_name', label: 'Author Name' },
	{ value: 'series_name', label: 'Series Name' },
	{ value: 'book_number', label: 'Book Number' },
	{ value: 'custom', label: 'Custom Text' }
];

export const SLOT_SIZES = labelled([7, 8, 9, 10, 11, 12], 'pt');

export const SLOT_STYLES: Choice<string>[] = [
	{ value: 'normal', label: 'Normal' },
	{ value: 'italic', label: 'Italic' },
	{ value: 'smallcaps', label: 'Small Caps' },
	{ value: 'uppercase', label: 'Uppercase' }
];

export const SLOT_SIDES = ['verso', 'recto'] as const;
export const SLOT_BANDS = ['header', 'footer'] as const;
export const SLOT_POSITIONS = ['left', 'center', 'right'] as const;

/** The twelve slot names: side, band and position joined with underscores. */
export const SLOT_NAMES: string[] = SLOT_SIDES.flatMap((side) =>
	SLOT_BANDS.flatMap((band) => SLOT_POSITIONS.map((pos) => `${side}_${band}_${pos}`))
);

export interface Slot {
	content: string;
	custom: string;
	font: string;
	size_pt: number;
	style: string;
	[field: string]: unknown;
}

export const SLOT_DEFAULT: Readonly<Slot> = {
	content: 'none',
	custom: '',
	font: '',
	size_pt: 9,
	style: 'normal'
};

export const HEADER_FOOTER_DEFAULTS: Readonly<CategoryObject> = {
	slots: Object.fromEntries(SLOT_NAMES.map((name) => [name, { ...SLOT_DEFAULT }])),
	suppress_on_chapter_start: true,
	suppress_header_on_pages: true,
	suppress_footer_on_pages: true,
	header_separator: false,
	footer_separator: false,
	separator_thickness_pt: 0.5,
	margin_left_in: 0,
	margin_right_in: 0,
	extend_no_header: false,
	extend_no_footer: false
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
