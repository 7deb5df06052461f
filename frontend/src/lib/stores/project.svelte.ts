// The project frame: which project file the window has open, its books and the active book.
// One instance per window; opening another file starts afresh.
import { getActiveBook, listBooks, openProject, setActiveBook, type Book } from '$lib/api';
import { commandErrorText, showCommandError } from '$lib/api/errors';
import { getProjectsDir } from '$lib/settings/settings';
import { sprintStore } from '$lib/stores/sprint.svelte';
import { projectFileExists } from '$lib/settings/settings-io';
import { manuscriptTitle, projectTitle, routeFilenameProblem } from '$lib/frame/project-frame';
import { onLeaveProject } from '$lib/api/project-scope';
import { closeProjectWindows } from '$lib/frame/windows';
import { emit } from '$lib/events';

export type OpenOutcome = 'opened' | 'no-folder' | 'failed' | 'superseded';

export class ProjectStore {
	filename = $state('');
	title = $state('');
	loaded = $state(false);
	/** Why the project could not be opened; the frame shows it with a way home. */
	error = $state<string | null>(null);
	books = $state<Book[]>([]);
	activeBook = $state<Book | null>(null);
	private opening = 0;

	/** Opens the route's project file; only a .tlw file that exists in the projects folder. */
	async open(filename: string): Promise<OpenOutcome> {
		const run = ++this.opening;
		this.filename = filename;
		this.title = projectTitle(filename);
		this.loaded = false;
		this.error = null;
		this.books = [];
		this.activeBook = null;
		const fail = (text: string): OpenOutcome => {
			if (run === this.opening) {
				this.error = text;
			}
			return 'failed';
		};
		const problem = routeFilenameProblem(filename);
		if (problem) {
			return fail(problem);
		}
		const dir = await getProjectsDir().catch(() => null);
		if (!dir) {
			return 'no-folder';
		}
		const path = `${dir}/${filename}`;
		try {
			if (!(await projectFileExists(path))) {
				return fail(`There is no project file "${filename}" in the projects folder.`);
			}
			// The project open until now is left first (openProject): its stores write what they
			// hold there, its sprint is paused in its own file, its windows close.
			await openProject(path);
		} catch (err) {
			return fail(commandErrorText(err, 'Could not open the manuscript'));
		}
		if (run !== this.opening) {
			return 'superseded';
		}
		await this.loadBooks();
		this.loaded = true;
		void sprintStore.init(path);
		return 'opened';
	}

	/** Books and the active book; a failure keeps the previous values. */
	async loadBooks(): Promise<void> {
		try {
			const books = await listBooks();
			const active = await getActiveBook();
			this.books = books;
			this.activeBook = active;
			this.title = manuscriptTitle(active.title, this.filename);
		} catch (err) {
			console.warn('[layout] failed to load books:', err);
		}
	}

	/** Makes another book active and tells the pages. */
	async switchBook(id: number): Promise<void> {
		if (id === this.activeBook?.id) {
			return;
		}
		try {
			await setActiveBook(id);
		} catch (err) {
			showCommandError(err, 'Could not switch book');
			return;
		}
		await this.loadBooks();
		emit('tlw-book-changed');
	}
}

export const projectStore = new ProjectStore();
onLeaveProject({
	flush: () => closeProjectWindows(),
	reset: () => {
		projectStore.loaded = false;
		projectStore.books = [];
		projectStore.activeBook = null;
	}
});
