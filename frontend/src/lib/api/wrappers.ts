// Command functions that add a default or a conversion to the generated ones, and the helpers
// that build custom-scheme addresses and displayable covers. Optional arguments that default to
// null need no wrapper: the generated functions already send a left-out optional value as null.
import * as raw from './commands';
import { rawReplyBytes, type ByteInput } from './bytes';
import type * as R from './records';
import { getProjectsDir } from '$lib/settings/settings';
import { projectFileExists } from '$lib/settings/settings-io';
import { projectFileName } from './project-name';
import { enterProject, leaveProject } from './project-scope';

/**
 * Opens a project file in the back end. The project this window had open is left first (its
 * stores write what they hold there), and from the answer on this window's commands belong to the
 * new one.
 */
export async function openProject(filepath: string): Promise<void> {
	await leaveProject(filepath);
	await raw.openProject(filepath);
	enterProject(filepath);
}

/** Resolves null without asking the back end when there is no id. */
export async function getImageBlob(id: number | null | undefined): Promise<R.ImageBlobData | null> {
	if (id === null || id === undefined) {
		return null;
	}
	return raw.getImageBlob(id);
}

export async function exportEpub(request: R.EpubExportRequest): Promise<Uint8Array> {
	return rawReplyBytes(await raw.exportEpub(request));
}

/** Settings travel as text: 5 becomes "5", true "true", null "null". */
export function setProjectSetting(key: string, value: unknown): Promise<null> {
	return raw.setProjectSetting(key, String(value));
}

export function setBookSetting(key: string, value: unknown): Promise<null> {
	return raw.setBookSetting(key, String(value));
}

export function addEntityNote(
	entityId: number,
	chapterId: number | null | undefined,
	yStart: ByteInput,
	yEnd: ByteInput
): Promise<number> {
	return raw.addEntityNote(entityId, chapterId || null, yStart, yEnd);
}

export function logWritingActivity(
	chapterId: number | null | undefined,
	chapterWords: number,
	manuscriptWords: number,
	wordsDelta: number
): Promise<null> {
	return raw.logWritingActivity(chapterId || null, chapterWords, manuscriptWords, wordsDelta);
}

export function createEntity(
	name: string,
	entityType: string,
	description = '',
	color?: string | null
): Promise<number> {
	return raw.createEntity(name, entityType, description, color || null);
}

export function addStateMarkerEntityRef(
	markerId: number,
	refEntityId: number,
	refActive?: boolean
): Promise<number> {
	return raw.addStateMarkerEntityRef(markerId, refEntityId, refActive !== false);
}

export function addStateMarkerValue(
	markerId: number,
	factKey?: string | null,
	factValue?: string | null
): Promise<number> {
	return raw.addStateMarkerValue(markerId, factKey || '', factValue || '');
}

export function updateStateMarkerValue(
	id: number,
	factKey?: string | null,
	factValue?: string | null
): Promise<null> {
	return raw.updateStateMarkerValue(id, factKey || '', factValue || '');
}

export function updateStateMarkerNote(id: number, note?: string | null): Promise<null> {
	return raw.updateStateMarkerNote(id, note || '');
}

export function updateChapterPlanningNoteStatus(id: number, status?: string | null): Promise<null> {
	return raw.updateChapterPlanningNoteStatus(id, status || '');
}

export function updateEntityFreeNoteStatus(id: number, status?: string | null): Promise<null> {
	return raw.updateEntityFreeNoteStatus(id, status || '');
}

export function updateKanbanCardStatus(id: number, status?: string | null): Promise<null> {
	return raw.updateKanbanCardStatus(id, status || '');
}

export function addComment(chapterId: number, noteText = ''): Promise<number> {
	return raw.addComment(chapterId, noteText);
}

export function addEntityPhoto(
	entityId: number,
	imageId: number,
	caption: string | null = ''
): Promise<number> {
	return raw.addEntityPhoto(entityId, imageId, caption);
}

export function detectEntities(minCount: number | null = 3): Promise<R.EntityCandidate[]> {
	return raw.detectEntities(minCount);
}

export function findSimilarPhrases(
	minWords: number | null = 5,
	minSimilarity: number | null = 0.6
): Promise<R.SimilarGroup[]> {
	return raw.findSimilarPhrases(minWords, minSimilarity);
}

export function wordFrequency(
	minLength: number | null = 4,
	minCount: number | null = 2,
	windowSize: number | null = null
): Promise<R.WordFrequency[]> {
	return raw.wordFrequency(minLength, minCount, windowSize);
}

export function getDailyStats(days = 365): Promise<R.DailyStats[]> {
	return raw.getDailyStats(days);
}

export function resolveEntityStateAt(
	entityId: number,
	targetChapterId: number,
	targetSectionIndex = 0
): Promise<R.ResolvedEntityState> {
	return raw.resolveEntityStateAt(entityId, targetChapterId, targetSectionIndex);
}

export function dialogueSearch(
	query: string,
	caseSensitive = false,
	wholeWord = false,
	useRegex = false,
	fuzzy = false
): Promise<R.DialogueResult[]> {
	return raw.dialogueSearch(query, caseSensitive, wholeWord, useRegex, fuzzy);
}

export function textSearch(
	query: string,
	caseSensitive = false,
	wholeWord = false,
	useRegex = false,
	fuzzy = false,
	mergeNearby: boolean | null = true
): Promise<R.TextSearchResponse> {
	return raw.textSearch(query, caseSensitive, wholeWord, useRegex, fuzzy, mergeNearby);
}

export function updateChapterMetadata(
	id: number,
	title: string,
	subtitle: string,
	chapterImageId: number | null | undefined,
	excludeFromNumbering = false,
	useTitleAsNumber = false
): Promise<null> {
	return raw.updateChapterMetadata(
		id,
		title,
		subtitle,
		chapterImageId,
		excludeFromNumbering,
		useTitleAsNumber
	);
}

export function updateFormatPage(
	id: number,
	pageRole: string,
	title: string,
	content: string,
	position: string,
	includeIn: string,
	verticalAlign = 'top',
	ebookMetadataTag = ''
): Promise<null> {
	return raw.updateFormatPage(
		id,
		pageRole,
		title,
		content,
		position,
		includeIn,
		verticalAlign,
		ebookMetadataTag
	);
}

/**
 * Names the open project's active book: a new project's book would otherwise carry the file
 * name's slug ("the-quiet-harbour") instead of the title the author typed.
 */
export async function nameFirstBook(title: string): Promise<void> {
	const book = await raw.getActiveBook();
	await raw.renameBook(book.id, title);
}

/**
 * Creates a project file in the projects folder, opens it, gives its first book the typed name
 * and adds its first chapter; resolves with the file name. Throws "No projects directory set"
 * without a folder, and refuses a name whose file already exists rather than opening that other
 * project.
 */
export async function createProject(name: string): Promise<string> {
	const dir = await getProjectsDir();
	if (!dir) {
		throw new Error('No projects directory set');
	}
	const fileName = await projectFileName(name, (candidate) =>
		projectFileExists(`${dir}/${candidate}`)
	);
	await openProject(`${dir}/${fileName}`);
	await nameFirstBook(name.trim());
	await raw.addChapter('Chapter 1');
	return fileName;
}

/** Stores a file the user picked as an image; resolves with the new image's id. */
export async function uploadImageFile(file: Blob): Promise<number> {
	const bytes = new Uint8Array(await file.arrayBuffer());
	return raw.uploadImage(bytes, file.type || 'application/octet-stream');
}
