// Creating the project of an import: a new project file in the projects folder, named by the
// rule every new project follows, then one chapter per break with its document. The file is new
// or nothing is made (an existing project is never opened or changed), and a creation that fails
// midway removes its own half-made file, so nothing half-imported stays and a retry is not refused.
// Opening the new file switches the back end's single project, so the creation is a run the other
// windows are told of (the home page then opens no project until it ends), and it does not begin
// while another run goes on or while the main window shows a project, whose pages would otherwise
// read and save through the new file.
import {
	addChapter,
	deleteProject,
	getProjectsDir,
	nameFirstBook,
	openProject,
	updateChapterContent,
	type DetectedBreak,
	type ImportBlock
} from '$lib/api';
import { failureText } from '$lib/api/errors';
import { projectFileName } from '$lib/api/project-name';
import { projectFileExists } from '$lib/settings/settings-io';
import { askMainView } from '$lib/frame/main-view';
import {
	HELD_MESSAGES,
	IMPORT_RUN_ENDED,
	IMPORT_RUN_STARTED,
	type RunKind
} from '$lib/library/run-guard';
import { currentLabel, emit, emitTo, windows } from '$lib/shell/bridge';
import { runGuard } from '$lib/stores/run-guard.svelte';

export interface CreationCommands {
	getProjectsDir(): Promise<string | null>;
	fileExists(path: string): Promise<boolean>;
	openProject(path: string): Promise<unknown>;
	/** Gives the open project's first book the title the author entered. */
	nameFirstBook(title: string): Promise<unknown>;
	addChapter(title: string): Promise<number>;
	updateChapterContent(id: number, bytes: Uint8Array): Promise<unknown>;
	deleteProject(path: string): Promise<unknown>;
	emitTo(label: string, event: string, payload: unknown): Promise<void>;
	/** Sends an event to every window. */
	emit(event: string, payload: unknown): Promise<void>;
	/** Whether the main window shows a project; null when it does not answer. */
	mainShowsProject(): Promise<boolean | null>;
	/** The kinds of run going on in other windows, as far as this window was told. */
	otherRuns(): RunKind[];
	/** The kinds of the runs of other windows told before this window's own start. */
	runsBefore(): RunKind[];
	closeWindow(): Promise<void>;
	/** Lets the page repaint, so that the progress moves between chapters. */
	repaint(): Promise<void>;
}

export const realCommands: CreationCommands = {
	getProjectsDir,
	fileExists: projectFileExists,
	openProject,
	nameFirstBook,
	addChapter,
	updateChapterContent,
	deleteProject,
	emitTo,
	emit,
	mainShowsProject: () => askMainView(),
	otherRuns: () => runGuard.othersThan(currentLabel()),
	runsBefore: () => runGuard.before(currentLabel()),
	closeWindow: () => windows.close(),
	repaint: repaintNowAndThen
};

const REPAINT_EVERY_MS = 100;
let lastRepaint = -Infinity;

/**
 * Waits for the next frame when the last one is a while ago: the progress moves several times a
 * second, and small chapters do not each wait a whole frame.
 */
function repaintNowAndThen(): Promise<void> {
	if (performance.now() - lastRepaint < REPAINT_EVERY_MS) {
		return Promise.resolve();
	}
	return new Promise((resolve) =>
		requestAnimationFrame(() => {
			lastRepaint = performance.now();
			resolve();
		})
	);
}

export interface Progress {
	status: string;
	done: number;
	total: number;
}

export interface ImportInput {
	title: string;
	blocks: readonly ImportBlock[];
	breaks: readonly DetectedBreak[];
}

/** The reason an import cannot start, or null. */
export function importRefusal(input: Pick<ImportInput, 'title' | 'breaks'>): string | null {
	if (input.title.trim() === '') {
		return 'Please enter a project title.';
	}
	if (input.breaks.length === 0) {
		return 'No chapter breaks defined.';
	}
	return null;
}

export const PROJECT_SHOWN_MESSAGE =
	'A project is open in the main window. Go back to the manuscripts there, then import again.';
export const NO_ANSWER_MESSAGE =
	'The main window did not answer, so the import did not start. Please try again.';

/** A creation that did not begin: its message is shown as it stands, and nothing was made. */
export class ImportRefused extends Error {}

/** Refuses when another window's run holds the back end: the message of the first such run. */
function refuseWhileOthersRun(cmds: Pick<CreationCommands, 'otherRuns'>): void {
	const [kind] = cmds.otherRuns();
	if (kind) {
		throw new ImportRefused(HELD_MESSAGES[kind]);
	}
}

/** Removes the file at `path` if there is one; answers the failure's text, or null. */
async function removeHalfMade(cmds: CreationCommands, path: string): Promise<string | null> {
	try {
		if (await cmds.fileExists(path)) {
			await cmds.deleteProject(path);
		}
		return null;
	} catch (err) {
		return failureText(err);
	}
}

/**
 * Creates the project and tells the main window; resolves with the file name. Rejects with
 * `ImportRefused` when it may not begin, or with the failure's text (and the clean-up's, should
 * that fail too); the window then stays open.
 */
export async function createImportedProject(
	input: ImportInput,
	cmds: CreationCommands,
	progress: (p: Progress) => void
): Promise<string> {
	refuseWhileOthersRun(cmds);
	// Told before the main window is asked, so that its home page is already held when it answers.
	await cmds.emit(IMPORT_RUN_STARTED, { title: input.title }).catch(() => {});
	let ended = false;
	const end = async () => {
		if (!ended) {
			ended = true;
			await cmds.emit(IMPORT_RUN_ENDED, { title: input.title }).catch(() => {});
		}
	};
	try {
		const shown = await cmds.mainShowsProject();
		if (shown !== false) {
			throw new ImportRefused(shown === null ? NO_ANSWER_MESSAGE : PROJECT_SHOWN_MESSAGE);
		}
		// A run of another window announced while the main window was asked: an analysis always
		// stops the import; of two creations the one told first goes on, the other is refused.
		refuseWhileOthersRun({
			otherRuns: () => [...cmds.otherRuns().filter((k) => k === 'analysis'), ...cmds.runsBefore()]
		});
		const fileName = await createProjectFile(input, cmds, progress);
		// The end is told while this window still exists; the main window then refreshes its list.
		await end();
		await cmds.emitTo('main', 'projects-changed', { filename: fileName }).catch(() => {});
		await cmds
			.closeWindow()
			.catch((e: unknown) => console.error('[import] closing the window:', e));
		return fileName;
	} finally {
		await end();
	}
}

async function createProjectFile(
	input: ImportInput,
	cmds: CreationCommands,
	progress: (p: Progress) => void
): Promise<string> {
	// The editor's schema and the Yjs binding load only when a project is made, not with the window.
	const { buildChapterDoc, chapterPlans } = await import('./chapter-docs');
	const plans = chapterPlans(input.blocks, input.breaks);
	progress({ status: 'Creating project…', done: 0, total: plans.length });
	const dir = await cmds.getProjectsDir();
	if (!dir) {
		throw new Error('No projects directory configured');
	}
	const fileName = await projectFileName(input.title.trim(), (name) =>
		cmds.fileExists(`${dir}/${name}`)
	);
	const path = `${dir}/${fileName}`;
	try {
		await cmds.openProject(path);
		await cmds.nameFirstBook(input.title.trim());
		for (const [r, plan] of plans.entries()) {
			progress({ status: plan.title, done: r + 1, total: plans.length });
			await cmds.repaint();
			const id = await cmds.addChapter(plan.title);
			await cmds.updateChapterContent(id, buildChapterDoc(plan.blocks));
		}
	} catch (err) {
		// The file did not exist before (the naming rule refuses existing names), so whatever is
		// there now is this import's own.
		const cleanup = await removeHalfMade(cmds, path);
		if (cleanup !== null) {
			throw new Error(
				`${failureText(err)} (the unfinished project ${fileName} could not be removed: ${cleanup})`,
				{ cause: err }
			);
		}
		throw err;
	}
	progress({ status: 'Done!', done: plans.length, total: plans.length });
	return fileName;
}
