// Command functions that add a conversion to the generated ones, and the helpers that create a
// project and store a picked image. Defaults need no wrapper: the command table declares them and
// the generated functions apply them.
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

/** An empty or left-out colour is sent as null. */
export function createEntity(
	name: string,
	entityType: string,
	description?: string,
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
