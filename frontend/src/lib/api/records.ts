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
export type ChapterPlanningNote = ApiRecord;
export type ChapterVersion = ApiRecord;
export type Comment = ApiRecord;
export type CompileResult = ApiRecord;
export type CustomWord = ApiRecord;
export type DailyStats = ApiRecord;
export type DialogueRange = ApiRecord;
export type DialogueResult = ApiRecord;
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
export type EntityCandidate = ApiRecord;
/** A kanban card of an entity. */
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
export type KanbanCard = ApiRecord;
export type KanbanColumn = ApiRecord;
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
export type TimeSectionOrder = ApiRecord;
export type VersionSnapshot = ApiRecord;
export type WeakWordAnalysis = ApiRecord;
export type WordEntry = ApiRecord;
export type WordFrequency = ApiRecord;
export type WordGroup = ApiRecord;
export type WordGroupDetail = ApiRecord;
export type WordSection = ApiRecord;
export type WritingActivity = ApiRecord;
export type WritingSettings = ApiRecord;
