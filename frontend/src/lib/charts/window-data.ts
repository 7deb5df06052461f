// What an analysis window does when it opens and when a chart is clicked: it runs its analysis,
// finds the comparison book named by the project's `comparative_book_id` and takes its stored
// analysis, and it sends the main window's editor to a passage. The back-end calls are handed in,
// so the sequence is tested without a shell.
import type { LibraryBookDetail } from '$lib/api/records';
import { comparativeBookId, parseStoredAnalyses } from '$lib/library/stored-analyses';

export interface WindowApi {
	getProjectSetting(key: string): Promise<string | null>;
	getLibraryBook(id: string): Promise<LibraryBookDetail | null>;
}

export interface Comparison<T> {
	title: string;
	author: string;
	data: T;
}

/** Runs the window's analysis; a failure is logged behind `failure` and gives null. */
export async function runAnalysis<T>(
	run: () => Promise<T>,
	failure: string,
	log: (...args: unknown[]) => void = console.error
): Promise<T | null> {
	try {
		return await run();
	} catch (err) {
		log(failure, err);
		return null;
	}
}

/**
 * The comparison book of the project with the window's stored analysis, or null: no setting, a
 * failed read (logged behind `settingFailure`), no such book, stored analyses that do not parse,
 * or a stored analysis that `pick` rejects (null) all mean no comparison.
 */
export async function loadComparison<T>(
	api: WindowApi,
	pick: (stored: Record<string, unknown> | null) => T | null,
	settingFailure = 'Failed to read comparative_book_id:',
	log: (...args: unknown[]) => void = console.error
): Promise<Comparison<T> | null> {
	let id: string | null;
	try {
		id = comparativeBookId(await api.getProjectSetting('comparative_book_id'));
	} catch (err) {
		log(settingFailure, err);
		return null;
	}
	if (id === null) {
		return null;
	}
	try {
		const book = await api.getLibraryBook(id);
		if (!book) {
			return null;
		}
		const text = book.analysesJson;
		const stored = parseStoredAnalyses(typeof text === 'string' ? text : null);
		if (stored === null) {
			throw new Error('the stored analyses are not a JSON object');
		}
		const data = pick(stored);
		if (data === null) {
			return null;
		}
		return {
			title: typeof book.title === 'string' ? book.title : '',
			author: typeof book.author === 'string' ? book.author : '',
			data
		};
	} catch (err) {
		log('Failed to load comparison book:', err);
		return null;
	}
}

export interface NavigationTarget {
	chapterId: number;
	searchText: string;
	charPosition: number;
}

export interface ShellApi {
	emitTo(label: string, event: string, payload: unknown): Promise<void>;
	minimize(): Promise<void>;
}

/** Sends the main window's editor to the passage and minimises this window; a failure is logged
 *  and leaves the window as it is. */
export async function navigateMain(
	shell: ShellApi,
	target: NavigationTarget,
	log: (...args: unknown[]) => void = console.error
): Promise<boolean> {
	try {
		await shell.emitTo('main', 'navigate-to-position', target);
		await shell.minimize();
		return true;
	} catch (err) {
		log('Failed to emit navigation event:', err);
		return false;
	}
}
