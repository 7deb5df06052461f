// Whether the main window shows a project: another window asks before it switches the back end's
// single project (an import creating its new file), since the main window's pages read and save
// through whichever project is open. The main window answers every question at once with its
// current route; a question left unanswered counts as "cannot tell".
import { currentLabel, emitTo, listen } from '$lib/shell/bridge';

export const MAIN_VIEW_QUERY = 'main-view-query';
export const MAIN_VIEW_ANSWER = 'main-view-answer';
/** How long a question waits for the main window. */
export const MAIN_VIEW_WAIT_MS = 3000;

interface Query {
	id: string;
}

interface Answer {
	id: string;
	project: boolean;
}

/** True for the routes of an open project (the project frame and its sections). */
export function routeShowsProject(routeId: string | null | undefined): boolean {
	return routeId === '/project/[filename]' || (routeId ?? '').startsWith('/project/[filename]/');
}

/**
 * In the main window: answers each question with `showsProject()` (which may first finish what
 * the window still had to write); resolves with the stop.
 */
export function answerMainViewQueries(
	showsProject: () => boolean | Promise<boolean>
): Promise<() => void> {
	return listen<Query>(MAIN_VIEW_QUERY, async (e) => {
		const answer: Answer = { id: String(e.payload?.id ?? ''), project: await showsProject() };
		emitTo(e.source, MAIN_VIEW_ANSWER, answer).catch((err) =>
			console.error('[main view] answering failed:', err)
		);
	});
}

let asked = 0;

/**
 * Asks the main window whether it shows a project: true or false, or null when it gave no answer
 * within `waitMs` (or the question could not be sent).
 */
export function askMainView(waitMs = MAIN_VIEW_WAIT_MS): Promise<boolean | null> {
	const id = `${currentLabel()}:${++asked}`;
	return new Promise((resolve) => {
		let settled = false;
		let stop: (() => void) | null = null;
		const finish = (value: boolean | null) => {
			if (!settled) {
				settled = true;
				clearTimeout(timer);
				stop?.();
				resolve(value);
			}
		};
		const timer = setTimeout(() => finish(null), waitMs);
		listen<Answer>(MAIN_VIEW_ANSWER, (e) => {
			if (e.payload?.id === id) {
				finish(e.payload.project === true);
			}
		})
			.then((s) => {
				if (settled) {
					s();
					return;
				}
				stop = s;
				emitTo('main', MAIN_VIEW_QUERY, { id } satisfies Query).catch(() => finish(null));
			})
			.catch(() => finish(null));
	});
}
