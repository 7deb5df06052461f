// Records that cross the command boundary, as the back end answers them (snake_case fields).
// Each starts as an open record; the pages that read one give it its fields here.

/** A JSON object answered by a command. */
export interface ApiRecord {
	[field: string]: unknown;
}

export type AdverbAnalysis = ApiRecord;
/** A book of the series; `chapter_count` counts live chapters only. */
export interface Book {
	id: number;
	title: string;
	sort_order: number;
	chapter_count: number;
	created_at: string;
}
/** A book cover or project cover: the image bytes as a list of numbers and their type. */
export interface BookCoverData {
	data: number[];
	mime_type: string;
}
/** A chapter row; `content` is empty in the meta lists. */
export interface Chapter {
	id: number;
	title: string;
	content: number[] | Uint8Array;
	sort_order: number;
	deleted: boolean;
	subtitle: string | null;
	chapter_image_id: number | null;
	status: string;
	synopsis: string;
	word_count_target: number | null;
	exclude_from_numbering: boolean;
	use_title_as_number: boolean;
	created_at: string;
	updated_at: string;
	has_branch: boolean;
	version_count: number;
}
export type ChapterAnalysis = ApiRecord;
/** One chapter's entity mentions; `total` counts every mention of a visible entity in it. */
export interface ChapterCounts {
	chapter_id: number;
	entity_counts: { entity_id: number; entity_name: string; color: string; count: number }[];
	total: number;
}
/** A row of a chapter's version family; `updated_at` is SQLite's UTC text. */
export interface ChapterVersion {
	id: number;
	label: string;
	is_live: boolean;
	word_count: number;
	updated_at: string;
	has_branch: boolean;
}
/** A chapter note; the marker in the chapter document carries its id. Times are SQLite's UTC text. */
export interface Comment {
	id: number;
	chapter_id: number;
	note_text: string;
	created_at: string;
	updated_at: string;
}
/** A planning note of a chapter: a kanban card of the chapters board. */
export interface ChapterPlanningNote {
	id: number;
	chapter_id: number;
	title: string;
	description: string;
	sort_order: number;
	created_at: string;
	status: string;
}
export type CompileResult = ApiRecord;
export type CustomWord = ApiRecord;
export type DailyStats = ApiRecord;
export type DialogueRange = ApiRecord;
/** A quotation holding a dialogue-search match; `char_position` is its opening mark's offset. */
export interface DialogueResult {
	chapter_id: number;
	chapter_title: string;
	dialogue: string;
	matched_text: string;
	context: string;
	char_position: number;
}
/** A story-bible entity; `custom_fields` is the stored JSON text, unparsed. */
export interface Entity {
	id: number;
	name: string;
	entity_type: string;
	description: string;
	color: string;
	visible: boolean;
	aliases: string[];
	subtitle: string;
	age: string;
	/** An image id (not a photo id), or null. */
	primary_photo_id: number | null;
	sort_order: number;
	created_at: string;
	updated_at: string;
	custom_fields: string;
}
/** A name the manuscript uses often that is no entity, alias or ignored word yet. */
export interface EntityCandidate {
	text: string;
	count: number;
	/** `char_position` counts characters of the chapter's plain text. */
	locations: {
		chapter_id: number;
		chapter_title: string;
		context: string;
		char_position: number;
	}[];
}
/** A free note of an entity, a kanban card of its board; its text is in `text`. */
export interface EntityFreeNote {
	id: number;
	entity_id: number;
	title: string;
	text: string;
	sort_order: number;
	created_at: string;
	status: string;
}
/** A pinned excerpt: two encoded relative positions into its chapter's document. */
export interface EntityNote {
	id: number;
	entity_id: number;
	chapter_id: number | null;
	y_start: number[] | Uint8Array;
	y_end: number[] | Uint8Array;
	sort_order: number;
	created_at: string;
}
/** A photo of an entity; `image_id` names the stored image. */
export interface EntityPhoto {
	id: number;
	entity_id: number;
	image_id: number;
	caption: string;
	sort_order: number;
}
/** Every mention of one entity, by chapter in manuscript order. */
export interface EntityReferences {
	total: number;
	by_chapter: {
		chapter_id: number;
		chapter_title: string;
		/** `position` counts characters of the chapter's plain text. */
		references: { matched_text: string; context: string; position: number }[];
	}[];
}
export type EpubExportRequest = ApiRecord;
export type EpubIssue = ApiRecord;
/** A family tree with its diagram text, stored unparsed. */
export interface FamilyTree {
	id: number;
	name: string;
	data: string;
	sort_order: number;
	created_at: string;
	updated_at: string;
}
/** A family tree in the list, without its diagram. */
export interface FamilyTreeSummary {
	id: number;
	name: string;
	sort_order: number;
	updated_at: string;
}
/** A flow chart with its diagram text, stored unparsed. */
export interface Flowchart {
	id: number;
	name: string;
	data: string;
	sort_order: number;
	created_at: string;
	updated_at: string;
}
/** A flow chart in the list, without its diagram. */
export interface FlowchartSummary {
	id: number;
	name: string;
	sort_order: number;
	updated_at: string;
}
export type FormatPage = ApiRecord;
export type FormatProfile = ApiRecord;
export type HeatmapData = ApiRecord;
export type HourlyStats = ApiRecord;
export type ImageBlobData = ApiRecord;
/** A stretch of an imported paragraph with one formatting. */
export interface ImportRun {
	text: string;
	bold: boolean;
	italic: boolean;
	underline: boolean;
	strike: boolean;
	superscript: boolean;
	subscript: boolean;
}
/** One paragraph of an imported manuscript; `text` is its plain text. */
export interface ImportBlock {
	text: string;
	runs: ImportRun[];
	style: string;
	pageBreakBefore: boolean;
	isHeading: boolean;
}
/** A chapter start: "heading", "page_break", "pattern", "blank_lines" or "manual". */
export interface DetectedBreak {
	blockIndex: number;
	source: string;
	title: string;
}
/** What `parse_import_file` answers (camelCase keys, unlike most records). */
export interface ImportResult {
	blocks: ImportBlock[];
	breaks: DetectedBreak[];
	method: string;
	format: string;
}
/** A card of the freeform kanban board. */
export interface KanbanCard {
	id: number;
	column_id: number;
	title: string;
	description: string;
	sort_order: number;
	created_at: string;
	status: string;
}
/** A column of the freeform kanban board. */
export interface KanbanColumn {
	id: number;
	title: string;
	sort_order: number;
	created_at: string;
}
/** A comparative library entry (camelCase keys); `id` is "seed:<n>" or "user:<n>", `origin` "bundled" or "user". */
export interface LibraryBook {
	id: string;
	origin: string;
	title: string;
	author: string;
	source: string;
	wordCount: number;
	importedAt: string;
}
export type LibraryBookDetail = ApiRecord;
export type Match = ApiRecord;
export type PacingChapter = ApiRecord;
export type PageExclusion = ApiRecord;
/** A word palette with its counts; the built-in palette has `is_system` true. */
export interface Palette {
	id: number;
	name: string;
	description: string | null;
	is_system: boolean;
	is_active: boolean;
	sort_order: number;
	group_count: number;
	entry_count: number;
	created_at: string;
}
export type ParagraphAnalysis = ApiRecord;
/** What a project card shows besides its file: the display title and the number of books. */
export interface ProjectCardInfo {
	title: string | null;
	book_count?: number;
}
export type ReadabilityAnalysis = ApiRecord;
/** A passage where two entities meet ("near") or the first stands alone ("without"). */
export interface RelationshipResult {
	chapter_id: number;
	chapter_title: string;
	lead_in: string;
	middle: string;
	lead_out: string;
	entity_a_match: string;
	entity_b_match: string;
	distance: number;
	char_position: number;
}
export type ResolvedEntityState = ApiRecord;
/** A word found by the palette word search, with its group and section names. */
export interface SearchHit {
	group_id: number;
	group_name: string;
	section_name: string | null;
	word: string;
	entry_id: number;
}
export type SimilarGroup = ApiRecord;
/** A writing sprint; times are Unix milliseconds, `pace_samples` and `chapter_breakdown` JSON texts. */
export interface Sprint {
	id: number;
	created_at: number;
	started_at: number | null;
	completed_at: number | null;
	target_minutes: number;
	target_words: number | null;
	actual_seconds: number;
	paused_seconds: number;
	words_written: number;
	pace_samples: string;
	chapter_breakdown: string;
	status: string;
}
export type StateMarker = ApiRecord;
export type SynonymResult = ApiRecord;
/** A text search: every match counted once, the snippets in chapter and text order. */
export interface TextSearchResponse {
	total_matches: number;
	results: TextSearchResult[];
}
/** One group of nearby matches; `match_count` counts the whole chapter's matches. */
export interface TextSearchResult {
	chapter_id: number;
	chapter_title: string;
	matched_text: string;
	context: string;
	anchor: string;
	char_position: number;
	match_count: number;
}
export type TimeSection = ApiRecord;
/** A row of the source chapter and its copy on a new version. */
export interface IdRemap {
	old_id: number;
	new_id: number;
}
/** A new version: its row, the copied document and the ids of the copied comments and markers. */
export interface VersionSnapshot {
	version_id: number;
	content: number[];
	comments: IdRemap[];
	state_markers: IdRemap[];
}
/** A saved story-time position of one section of a chapter of the active book. */
export interface TimeSectionOrder {
	id: number;
	chapter_id: number;
	section_index: number;
	label: string;
	story_order: number;
}
export type WeakWordAnalysis = ApiRecord;
/** A word or phrase of a word group; `section_id` is null outside any section. */
export interface WordEntry {
	id: number;
	group_id: number;
	section_id: number | null;
	word: string;
	sort_order: number;
}
export type WordFrequency = ApiRecord;
/** A word group of a palette with its number of words. */
export interface WordGroup {
	id: number;
	palette_id: number;
	name: string;
	description: string | null;
	sort_order: number;
	entry_count: number;
}
/** A word group with its sections and all its words, each list in sort order. */
export interface WordGroupDetail {
	group: WordGroup;
	sections: WordSection[];
	entries: WordEntry[];
}
/** A named section of a word group. */
export interface WordSection {
	id: number;
	group_id: number;
	name: string;
	sort_order: number;
}
export type WritingActivity = ApiRecord;
export type WritingSettings = ApiRecord;
