// The front end's preferences: one JSON object in settings.json in the application-data
// directory, read whole and written whole (2-space indent, no final newline). There is no cache:
// each read goes to the file. A file that does not hold a JSON object reads as empty; before the
// next save replaces it, a copy is kept beside it so the earlier preferences can be recovered.
import { ensureAppDataDir } from '$lib/api/commands';
import { settingsIo } from './settings-io';
import { orderProjects, projectEntries, type ProjectEntry } from './project-list';

export type Settings = Record<string, unknown>;

export const SETTINGS_FILE = 'settings.json';
export const UNREADABLE_COPY_FILE = 'settings.unreadable.json';

/** The settings object in `text`, or null when it is not JSON or not an object. */
export function parseSettings(text: string): Settings | null {
	try {
		const value: unknown = JSON.parse(text);
		return value !== null && typeof value === 'object' && !Array.isArray(value)
			? (value as Settings)
			: null;
	} catch {
		return null;
	}
}

/** The stored settings; an empty object when the file is missing, unreadable or malformed. */
export async function getSettings(): Promise<Settings> {
	await ensureAppDataDir();
	let text: string;
	try {
		text = await settingsIo.readAppDataText(SETTINGS_FILE);
	} catch {
		return {};
	}
	return parseSettings(text) ?? {};
}

/** Replaces the whole file with `settings`. */
export async function saveSettings(settings: Settings): Promise<void> {
	await ensureAppDataDir();
	await keepUnreadableCopy();
	await settingsIo.writeAppDataText(SETTINGS_FILE, JSON.stringify(settings, null, 2));
}

async function keepUnreadableCopy(): Promise<void> {
	let text: string;
	try {
		text = await settingsIo.readAppDataText(SETTINGS_FILE);
	} catch {
		return;
	}
	if (parseSettings(text) === null) {
		await settingsIo.writeAppDataText(UNREADABLE_COPY_FILE, text);
	}
}

/** Reads the settings, sets the keys of `changes` and writes the whole object back. */
export async function changeSettings(changes: Settings): Promise<void> {
	const settings = await getSettings();
	Object.assign(settings, changes);
	await saveSettings(settings);
}

export async function getProjectsDir(): Promise<string | null> {
	const dir = (await getSettings()).projectsDir;
	return typeof dir === 'string' && dir !== '' ? dir : null;
}

export function setProjectsDir(dir: string): Promise<void> {
	return changeSettings({ projectsDir: dir });
}

export async function getProjectOrder(): Promise<unknown[]> {
	const order = (await getSettings()).projectOrder;
	return Array.isArray(order) ? order : [];
}

export function setProjectOrder(order: string[]): Promise<void> {
	return changeSettings({ projectOrder: order });
}

/** The project files of the projects folder in display order; empty when it cannot be listed. */
export async function listProjects(): Promise<ProjectEntry[]> {
	const settings = await getSettings();
	const dir = settings.projectsDir;
	if (typeof dir !== 'string' || dir === '') {
		return [];
	}
	let names: string[];
	try {
		names = (await settingsIo.listDir(dir)).map((e) => e.name);
	} catch {
		return [];
	}
	return orderProjects(projectEntries(dir, names), settings.projectOrder);
}
