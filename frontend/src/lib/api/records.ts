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
export type ChapterCounts = ApiRecord;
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
export type ChapterVersion = ApiRecord;
export type Comment = ApiRecord;
export type CompileResult = ApiRecord;
export type CustomWord = ApiRecord;
export type DailyStats = ApiRecord;
export type DialogueRange = ApiRecord;
export type DialogueResult = ApiRecord;
export type Entity = ApiRecord;
export type EntityCandidate = ApiRecord;
/** A free note of an entity; its text is in `text`. */
export interface EntityFreeNote {
	id: number;
	entity_id: number;
	title: string;
	text: string;
	sort_order: number;
	created_at: string;
	status: string;
}
export type EntityNote = ApiRecord;
export type EntityPhoto = ApiRecord;
export type EntityReferences = ApiRecord;
export type EpubExportRequest = ApiRecord;
export type EpubIssue = ApiRecord;
export type FamilyTree = ApiRecord;
export type FamilyTreeSummary = ApiRecord;
export type Flowchart = ApiRecord;
export type FlowchartSummary = ApiRecord;
export type FormatPage = ApiRecord;
export type FormatProfile = ApiRecord;
export type HeatmapData = ApiRecord;
export type HourlyStats = ApiRecord;
export type ImageBlobData = ApiRecord;
export type ImportResult = ApiRecord;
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
export type LibraryBook = ApiRecord;
export type LibraryBookDetail = ApiRecord;
export type Match = ApiRecord;
export type PacingChapter = ApiRecord;
export type PageExclusion = ApiRecord;
export type Palette = ApiRecord;
export type ParagraphAnalysis = ApiRecord;
/** What a project card shows besides its file: the display title and the number of books. */
export interface ProjectCardInfo {
	title: string | null;
	book_count?: number;
}
export type ReadabilityAnalysis = ApiRecord;
export type RelationshipResult = ApiRecord;
export type ResolvedEntityState = ApiRecord;
export type SearchHit = ApiRecord;
export type SimilarGroup = ApiRecord;
export type Sprint = ApiRecord;
export type StateMarker = ApiRecord;
export type SynonymResult = ApiRecord;
export type TextSearchResponse = ApiRecord;
export type TimeSection = ApiRecord;
/** A saved story-time position of one section of a chapter of the active book. */
export interface TimeSectionOrder {
	id: number;
	chapter_id: number;
	section_index: number;
	label: string;
	story_order: number;
}
export type VersionSnapshot = ApiRecord;
export type WeakWordAnalysis = ApiRecord;
export type WordEntry = ApiRecord;
export type WordFrequency = ApiRecord;
export type WordGroup = ApiRecord;
export type WordGroupDetail = ApiRecord;
export type WordSection = ApiRecord;
export type WritingActivity = ApiRecord;
export type WritingSettings = ApiRecord;
