// Creating the project of an import: a new project file in the projects folder, named by the
// rule every new project follows, then one chapter per break with its document. The file is new
// or nothing is made (an existing project is never opened or changed), and a creation that fails
// midway removes its own half-made file, so nothing half-imported stays and a retry is not refused.
import {
	addChapter,
	deleteProject,
	getProjectsDir,
	openProject,
	updateChapterContent,
	type DetectedBreak,
	type ImportBlock
} from '$lib/api';
import { failureText } from '$lib/api/errors';
import { projectFileName } from '$lib/api/project-name';
import { projectFileExists } from '$lib/settings/settings-io';
import { emitTo, windows } from '$lib/shell/bridge';

export interface CreationCommands {
	getProjectsDir(): Promise<string | null>;
	fileExists(path: string): Promise<boolean>;
	openProject(path: string): Promise<unknown>;
	addChapter(title: string): Promise<number>;
	updateChapterContent(id: number, bytes: Uint8Array): Promise<unknown>;
	deleteProject(path: string): Promise<unknown>;
	emitTo(label: string, event: string, payload: unknown): Promise<void>;
	closeWindow(): Promise<void>;
	/** Lets the page repaint, so that the progress moves between chapters. */
	repaint(): Promise<void>;
}

export const realCommands: CreationCommands = {
	getProjectsDir,
	fileExists: projectFileExists,
	openProject,
	addChapter,
	updateChapterContent,
	deleteProject,
	emitTo,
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
 * Creates the project and tells the main window; resolves with the file name. Rejects with the
 * failure's text (and the clean-up's, should that fail too); the window then stays open.
 */
export async function createImportedProject(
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
	await cmds.emitTo('main', 'projects-changed', { filename: fileName }).catch(() => {});
	await cmds.closeWindow().catch((e: unknown) => console.error('[import] closing the window:', e));
	return fileName;
}
