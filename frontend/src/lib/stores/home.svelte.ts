// The home page: the projects folder, the project cards in display order with their covers and
// titles, the current view, and the application settings the settings view edits.
import {
	coverToObjectUrl,
	createProject,
	deleteProject,
	getProjectBookTitleByPath,
	getProjectCoverByPath,
	setSpellLanguage
} from '$lib/api';
import { commandErrorText } from '$lib/api/errors';
import { runGuard } from '$lib/stores/run-guard.svelte';
import { currentProject, leaveProject } from '$lib/api/project-scope';
import {
	changeSettings,
	getProjectsDir,
	getSettings,
	listProjects,
	setProjectOrder,
	setProjectsDir,
	type Settings
} from '$lib/settings/settings';
import type { ProjectEntry } from '$lib/settings/project-list';
import { app, dialog, listen, opener } from '$lib/shell/bridge';
import { loadKeySoundManifest, type SoundSet } from '$lib/sounds/key-sounds';
import type { HomeView } from '$lib/home/home';

export interface ProjectCard extends ProjectEntry {
	coverUrl: string | null;
	displayTitle: string | null;
	isSeries: boolean;
}

/** Card queries in flight at once. */
const FILL_AT_ONCE = 4;

const FOLDER_DIALOG_TITLE = 'Choose where to store your projects';

function plainCard(entry: ProjectEntry): ProjectCard {
	return { ...entry, coverUrl: null, displayTitle: null, isSeries: false };
}

/** A card with its cover and title added; a failed query leaves that part out. */
async function filledCard(card: ProjectCard): Promise<ProjectCard> {
	const [cover, info] = await Promise.allSettled([
		getProjectCoverByPath(card.filepath),
		getProjectBookTitleByPath(card.filepath)
	]);
	const out = { ...card };
	if (cover.status === 'fulfilled') {
		out.coverUrl = coverToObjectUrl(cover.value);
	}
	if (info.status === 'fulfilled' && info.value) {
		const title = info.value.title;
		out.displayTitle = typeof title === 'string' && title !== '' ? title : null;
		out.isSeries = (info.value.book_count ?? 1) > 1;
	}
	return out;
}

export class HomeStore {
	loading = $state(true);
	projectsDir = $state<string | null>(null);
	projects = $state.raw<ProjectCard[]>([]);
	view = $state<HomeView>('projects');
	settings = $state<Settings>({});
	soundSets = $state<SoundSet[]>([]);
	version = $state('');
	/** Why the last "Create" made nothing; shown under the form. */
	createError = $state('');
	/** Why the last deletion was refused, shown in the delete dialog ('' when none). */
	deleteError = $state('');
	private refreshes = 0;
	/** True while a card is being dragged; a refresh asked for meanwhile runs after the drop. */
	private dragging = false;
	private refreshAfterDrop = false;
	private stopListening: (() => void) | null = null;

	/** The first load: folder, cards, settings, sound sets; then the version and the events. */
	async start(): Promise<void> {
		// Each visit of the page starts afresh, as a new page would.
		this.loading = true;
		this.projects = [];
		this.view = 'projects';
		this.createError = '';
		this.projectsDir = await getProjectsDir().catch(() => null);
		// Asked for before the card queries, so that it does not wait behind the covers.
		const settings = getSettings().catch(() => ({}));
		const sounds = loadKeySoundManifest();
		if (this.projectsDir) {
			await this.refresh();
		}
		this.settings = await settings;
		this.soundSets = (await sounds).sets;
		this.loading = false;
		app
			.getVersion()
			.then((v) => {
				this.version = v;
			})
			.catch(() => {});
		listen('projects-changed', () => void this.refresh())
			.then((stop) => {
				this.stopListening = stop;
			})
			.catch((e) => console.error('[home] listening failed:', e));
	}

	stop(): void {
		this.refreshes++;
		this.stopListening?.();
		this.stopListening = null;
		this.releaseCovers(this.projects);
	}

	/** Lists the folder again and shows the cards at once; covers and titles follow (`fill`). */
	async refresh(): Promise<void> {
		if (this.dragging) {
			this.refreshAfterDrop = true;
			return;
		}
		const run = ++this.refreshes;
		this.releaseCovers(this.projects);
		const cards = (await listProjects()).map(plainCard);
		if (run !== this.refreshes || this.dragging) {
			this.refreshAfterDrop ||= this.dragging;
			return;
		}
		this.projects = cards;
		void this.fill(run, cards);
	}

	/**
	 * Asks for every card's cover and title, a few at a time so that a project opened meanwhile
	 * does not queue behind all of them, and shows the cards again once all have answered. A newer
	 * refresh, a drag or leaving the page stops it.
	 */
	private async fill(run: number, cards: ProjectCard[]): Promise<void> {
		const filled = [...cards];
		let next = 0;
		const worker = async () => {
			while (next < cards.length && run === this.refreshes) {
				const i = next++;
				filled[i] = await filledCard(cards[i]);
			}
		};
		await Promise.all(Array.from({ length: FILL_AT_ONCE }, worker));
		if (run !== this.refreshes || this.dragging) {
			this.releaseCovers(filled);
			this.refreshAfterDrop ||= this.dragging && run === this.refreshes;
			return;
		}
		this.projects = filled;
	}

	private releaseCovers(cards: readonly ProjectCard[]): void {
		for (const c of cards) {
			if (c.coverUrl) {
				URL.revokeObjectURL(c.coverUrl);
			}
		}
	}

	/** The folder dialog; a chosen folder is stored and listed. */
	async chooseFolder(): Promise<void> {
		let chosen: string | string[] | null;
		try {
			chosen = await dialog.open({ directory: true, title: FOLDER_DIALOG_TITLE });
		} catch (err) {
			console.error('[home] folder dialog failed:', err);
			return;
		}
		const dir = Array.isArray(chosen) ? chosen[0] : chosen;
		if (!dir) {
			return;
		}
		this.projectsDir = dir;
		this.view = 'projects';
		await setProjectsDir(dir);
		this.settings = { ...this.settings, projectsDir: dir };
		await this.refresh();
	}

	async openFolder(): Promise<void> {
		if (this.projectsDir) {
			await opener.revealItemInDir(this.projectsDir).catch(() => {});
		}
	}

	/** Creates and opens a project; resolves with its file name, or null when nothing was made. */
	async create(name: string): Promise<string | null> {
		const trimmed = name.trim();
		this.createError = '';
		if (trimmed === '') {
			return null;
		}
		// Creating opens the new file in the back end: not while another window's run holds it,
		// and of two creations started in the same instant in two windows only the first goes on.
		const claim = await runGuard.claimCreation();
		if (claim.refusal) {
			this.createError = claim.refusal;
			return null;
		}
		try {
			return await createProject(trimmed);
		} catch (err) {
			// The home page shows no toasts, so the reason stands under the form.
			this.createError = commandErrorText(err, 'Could not create the manuscript');
			return null;
		} finally {
			await claim.release();
		}
	}

	/** Deletes a project file; true when it is gone (the list is then refreshed). */
	async remove(card: ProjectCard): Promise<boolean> {
		// The project this window worked on is left before its file goes, so that nothing it
		// still had to write fails for want of it.
		if (currentProject()?.path === card.filepath) {
			await leaveProject();
		}
		this.deleteError = '';
		try {
			await deleteProject(card.filepath);
		} catch (err) {
			console.error('[home] delete failed:', err);
			// The home page shows no toasts: the reason stands in the dialog, which stays open.
			this.deleteError = commandErrorText(err, 'Could not delete the manuscript');
			return false;
		}
		await this.refresh();
		return true;
	}

	/** While a card is dragged, the list follows it. */
	arrange(cards: ProjectCard[]): void {
		this.dragging = true;
		this.projects = cards;
	}

	/** A drop: the new order stays and is stored by file name. */
	async saveOrder(cards: ProjectCard[]): Promise<void> {
		this.dragging = false;
		this.projects = cards;
		try {
			await setProjectOrder(cards.map((c) => c.filename));
		} catch (err) {
			console.error('[home] saving manuscript order failed:', err);
		}
		if (this.refreshAfterDrop) {
			this.refreshAfterDrop = false;
			await this.refresh();
		}
	}

	/** Stores one settings key (read fresh, set, written back) and keeps the view's copy. */
	async setSetting(key: string, value: unknown): Promise<void> {
		this.settings = { ...this.settings, [key]: value };
		try {
			await changeSettings({ [key]: value });
		} catch (err) {
			console.error(`[home] saving ${key} failed:`, err);
		}
	}

	/** The dictionary language: stored, and sent to the spelling (whose failure is ignored). */
	async setSpellLanguage(language: string): Promise<void> {
		await this.setSetting('spellLanguage', language);
		await setSpellLanguage(language).catch(() => {});
	}
}

export const homeStore = new HomeStore();
