// The analyse window's run: open the chosen manuscript's project file, run the seven stored analyses
// over it, close the project again and save the trimmed results as a book of the comparison library.
// The page only renders the state this module reports; trimming and the stored format belong to
// stored-analyses.ts.
import { callCommand } from '$lib/api/call';
import { failureText } from '$lib/api/errors';
import { emit, fs, invoke } from '$lib/shell/bridge';
import {
	ANALYSIS_STEPS,
	bookWordCount,
	failedStep,
	storedAnalysesJson,
	trimResult,
	type StepKey
} from './stored-analyses';

export type Target = 'user' | 'seed';
export type RunStatus = 'idle' | 'running' | 'done' | 'error';

/** Sent to every window when a run opens the back end's single project, and when it has closed it. */
export const ANALYSIS_RUN_STARTED = 'analysis-run-started';
export const ANALYSIS_RUN_ENDED = 'analysis-run-ended';
/** Sent to every window after a book was saved; the payload holds its library id. */
export const LIBRARY_CHANGED = 'library-changed';

export const NO_FILE_MESSAGE = 'No project file specified';
export const FILE_NOT_FOUND_MESSAGE = 'Project file not found';

/** The window's route parameters: the project file (empty when absent) and the target library. */
export function analyseParams(search: URLSearchParams): { filepath: string; target: Target } {
	return {
		filepath: search.get('filepath') ?? '',
		target: search.get('target') === 'seed' ? 'seed' : 'user'
	};
}

/** The last component of a path, split on "/" and "\". */
export function lastComponent(path: string): string {
	const parts = path.split(/[/\\]/);
	return parts[parts.length - 1];
}

/** The book title a path suggests: its file name without a trailing ".tlw", "Untitled" when empty. */
export function titleFromPath(path: string): string {
	const name = lastComponent(path) || 'Untitled';
	return name.endsWith('.tlw') ? name.slice(0, -'.tlw'.length) : name;
}

/**
 * What the analyse window's title bar names: the manuscript's book title, the one its title field
 * shows once the project is open, else the title the file name suggests.
 */
export function analyseWindowTitle(filepath: string, bookTitle: string | null | undefined): string {
	return bookTitle?.trim() || titleFromPath(filepath);
}

/** What a run shows while it goes: finished steps, the running step's label, the results so far. */
export interface RunState {
	status: RunStatus;
	message: string;
	finished: number;
	label: string;
	results: Partial<Record<StepKey, unknown>>;
	wordCount: number;
	/** The active book's title once the project is open; empty when it has none. */
	bookTitle: string;
}

export function initialRunState(): RunState {
	return {
		status: 'idle',
		message: '',
		finished: 0,
		label: '',
		results: {},
		wordCount: 0,
		bookTitle: ''
	};
}

/**
 * Runs the analysis of `filepath`, reporting every change through `show`, which resolves once the
 * page has drawn it. A failing analysis stores its error and the run goes on; a failure to open the
 * project ends the run in status error. The project is closed in every case once opening began.
 */
export async function runAnalysis(
	filepath: string,
	show: (state: RunState) => Promise<void>
): Promise<RunState> {
	const state = initialRunState();
	const update = () => show({ ...state, results: { ...state.results } });
	if (filepath === '') {
		state.status = 'error';
		state.message = NO_FILE_MESSAGE;
		await update();
		return state;
	}
	state.status = 'running';
	state.label = 'Opening project…';
	await update();
	// Opening a missing file would create it empty and save a 0-word book.
	let exists: boolean;
	try {
		exists = await fs.exists(filepath);
	} catch (err) {
		return fail(state, update, err);
	}
	if (!exists) {
		return fail(state, update, FILE_NOT_FOUND_MESSAGE);
	}
	await emit(ANALYSIS_RUN_STARTED, { filepath }).catch(() => {});
	try {
		await callCommand('open_project', { filepath });
		state.bookTitle = await activeBookTitle();
		const counts = await callCommand<unknown>('get_all_chapter_word_counts').catch(() => null);
		for (const [index, step] of ANALYSIS_STEPS.entries()) {
			state.label = step.label;
			state.finished = index;
			await update();
			try {
				state.results[step.key] = trimResult(step.key, await callCommand(step.command, step.args));
			} catch (err) {
				state.results[step.key] = failedStep(failureText(err));
			}
			state.finished = index + 1;
			await update();
		}
		state.wordCount = bookWordCount(counts, state.results.chapter);
		state.status = 'done';
		state.label = '';
		await update();
	} catch (err) {
		await fail(state, update, err);
	} finally {
		// Sent without the command module's damage rule: a failed close is of no interest here.
		await invoke('close_project').catch(() => {});
		await emit(ANALYSIS_RUN_ENDED, { filepath }).catch(() => {});
	}
	return state;
}

async function activeBookTitle(): Promise<string> {
	const book = await callCommand<{ title?: unknown } | null>('get_active_book').catch(() => null);
	return typeof book?.title === 'string' ? book.title.trim() : '';
}

async function fail(state: RunState, update: () => Promise<void>, err: unknown): Promise<RunState> {
	state.status = 'error';
	state.message = failureText(err);
	state.label = '';
	await update();
	return state;
}

/** The alert after a successful save. */
export function savedMessage(title: string, target: Target): string {
	return target === 'seed'
		? `Saved "${title}" to the bundled library.`
		: `Saved "${title}" to your comparison library.`;
}

/**
 * Saves the results as a library book and tells every window; resolves with the alert text
 * ("Saved …" or "Save failed: …"). The title is sent as typed.
 */
export async function saveAnalysis(book: {
	target: Target;
	title: string;
	author: string;
	filepath: string;
	wordCount: number;
	results: Partial<Record<StepKey, unknown>>;
}): Promise<string> {
	let id: string;
	try {
		id = await callCommand<string>('save_library_book', {
			target: book.target,
			title: book.title,
			author: book.author,
			source: lastComponent(book.filepath),
			wordCount: book.wordCount,
			analysesJson: storedAnalysesJson(book.results)
		});
	} catch (err) {
		return `Save failed: ${failureText(err)}`;
	}
	await emit(LIBRARY_CHANGED, { id }).catch(() => {});
	return savedMessage(book.title, book.target);
}

/** A metric card's figure: "—" for absent or NaN, text as it is, integers grouped, others fixed. */
export function metricText(value: unknown, decimals = 1): string {
	if (value === undefined || value === null || (typeof value === 'number' && Number.isNaN(value))) {
		return '—';
	}
	if (typeof value !== 'number') {
		return String(value);
	}
	return Number.isInteger(value) ? value.toLocaleString() : value.toFixed(decimals);
}

/** The metric cards of a finished run, or null when the chapter analysis is not a list. */
export function chapterMetrics(
	chapter: unknown
): { chapters: number; totalWords: number; avgChapter: string } | null {
	if (!Array.isArray(chapter)) {
		return null;
	}
	const totalWords = chapter.reduce<number>((sum, c) => {
		const n = (c as { total_words?: unknown } | null)?.total_words;
		return sum + (typeof n === 'number' ? n : 0);
	}, 0);
	const avg = totalWords / Math.max(chapter.length, 1);
	return {
		chapters: chapter.length,
		totalWords,
		avgChapter: `${metricText(avg, 0)} wd`
	};
}
