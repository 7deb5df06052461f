// The palette manager: the author's palettes with their switches, the groups of the selected
// palette and the sections and words of the selected group, with the forms, the one inline edit
// and the one pending deletion. The state is a plain object the caller may make reactive; this
// class only changes it, one command sequence per user action. A failed command stops its action
// where it failed: what is shown, an open edit and the texts of the forms stay as they were.
import {
	addSection,
	addWordEntries,
	copyPalette,
	createPalette,
	createWordGroup,
	deletePalette,
	deleteSection,
	deleteWordGroup,
	getAllSectionNames,
	getPalettes,
	getWordGroup,
	getWordGroups,
	removeWordEntry,
	renameSection,
	togglePalette,
	updateWordEntry,
	updateWordGroup
} from '$lib/api';
import type { Palette, WordGroup, WordGroupDetail } from '$lib/api';

/** The word form's section: none, a new heading, or one of the shown group's sections. */
export type SectionChoice = 'none' | 'new' | number;

export type EditKind = 'group-name' | 'description' | 'section' | 'word';
export type DeletionKind = 'group' | 'description' | 'section' | 'word';

export interface InlineEdit {
	kind: EditKind;
	/** The group's id for its name and description; the section's or the word's id otherwise. */
	id: number;
	text: string;
}

export interface PendingDeletion {
	kind: DeletionKind;
	id: number;
}

export interface ManagerState {
	/** True until the first palette list has arrived. */
	loading: boolean;
	palettes: Palette[];
	selected: Palette | null;
	/** The selected palette's groups, and the palette they belong to (null before they arrive). */
	groups: WordGroup[];
	groupsOf: number | null;
	selectedGroupId: number | null;
	detail: WordGroupDetail | null;
	newPalette: { open: boolean; name: string };
	copy: { sourceId: number; name: string } | null;
	newGroup: { open: boolean; name: string };
	wordForm: {
		section: SectionChoice;
		heading: string;
		/** Every section name of every palette, as last fetched for the heading suggestions. */
		allHeadings: string[];
		words: string;
	};
	edit: InlineEdit | null;
	pending: PendingDeletion | null;
}

/** How the manager answers a question and reports a failure; the shell's dialog and a toast. */
export interface ManagerHost {
	confirm(message: string): Promise<boolean>;
	fail(err: unknown, action: string): void;
}

export const COPY_SUFFIX = ' (Copy)';

export function emptyManagerState(): ManagerState {
	return {
		loading: true,
		palettes: [],
		selected: null,
		groups: [],
		groupsOf: null,
		selectedGroupId: null,
		detail: null,
		newPalette: { open: false, name: '' },
		copy: null,
		newGroup: { open: false, name: '' },
		wordForm: { section: 'none', heading: '', allHeadings: [], words: '' },
		edit: null,
		pending: null
	};
}

/** The question of a palette's deletion. */
export function paletteDeleteQuestion(name: string): string {
	return `Delete "${name}" and all its groups/words?`;
}

/** True when the selected palette is the built-in one, whose content cannot change. */
export function isReadOnly(state: ManagerState): boolean {
	return state.selected?.is_system ?? false;
}

/** The shown group's detail: null while the selected group's own detail has not arrived. */
export function shownDetail(state: ManagerState): WordGroupDetail | null {
	const d = state.detail;
	return d !== null && d.group.id === state.selectedGroupId ? d : null;
}

/** The heading suggestions: the fetched names less the shown group's own, in the order received. */
export function previousHeadings(state: ManagerState): string[] {
	const own = new Set(shownDetail(state)?.sections.map((s) => s.name) ?? []);
	return state.wordForm.allHeadings.filter((name) => !own.has(name));
}

/** The choice itself while it names an option of the shown group, else "none". */
export function validSectionChoice(
	choice: SectionChoice,
	detail: WordGroupDetail | null
): SectionChoice {
	if (typeof choice !== 'number') {
		return choice;
	}
	return detail?.sections.some((s) => s.id === choice) ? choice : 'none';
}

/** The section choice as the value of a choice list's option. */
export function sectionChoiceKey(choice: SectionChoice): string {
	return typeof choice === 'number' ? `section-${choice}` : choice;
}

/** The section choice an option's value stands for. */
export function sectionChoiceFrom(key: string): SectionChoice {
	if (key === 'new' || key === 'none') {
		return key;
	}
	const id = Number(key.replace(/^section-/, ''));
	return Number.isInteger(id) ? id : 'none';
}

export class PalettesManager {
	constructor(
		readonly state: ManagerState,
		private readonly host: ManagerHost
	) {}

	/** The view is shown: the palette list, then the loading text goes. */
	async start(): Promise<void> {
		if (await this.run('Could not load the palettes', () => this.reloadPalettes())) {
			this.state.loading = false;
		}
	}

	async toggle(palette: Palette): Promise<void> {
		await this.run('Could not switch the palette', async () => {
			await togglePalette(palette.id, !palette.is_active);
			this.takePalettes(await getPalettes());
		});
	}

	async selectPalette(palette: Palette): Promise<void> {
		const s = this.state;
		s.selected = palette;
		s.selectedGroupId = null;
		this.setDetail(null);
		s.newGroup = { open: false, name: '' };
		s.edit = null;
		s.pending = null;
		await this.run('Could not load the word groups', () => this.loadGroups());
	}

	openNewPalette(): void {
		this.state.newPalette = { open: true, name: '' };
	}

	cancelNewPalette(): void {
		this.state.newPalette = { open: false, name: '' };
	}

	async createPalette(): Promise<void> {
		const name = this.state.newPalette.name.trim();
		if (name === '') {
			return;
		}
		await this.run('Could not create the palette', async () => {
			const created = await createPalette(name, null);
			this.state.newPalette = { open: false, name: '' };
			await this.reloadPalettes();
			await this.selectPalette(this.listed(created));
		});
	}

	openCopy(palette: Palette): void {
		this.state.copy = { sourceId: palette.id, name: palette.name + COPY_SUFFIX };
	}

	cancelCopy(): void {
		this.state.copy = null;
	}

	async copyPalette(): Promise<void> {
		const form = this.state.copy;
		const name = form?.name.trim() ?? '';
		if (!form || name === '') {
			return;
		}
		await this.run('Could not copy the palette', async () => {
			const copied = await copyPalette(form.sourceId, name);
			this.state.copy = null;
			await this.reloadPalettes();
			await this.selectPalette(this.listed(copied));
		});
	}

	async deletePalette(palette: Palette): Promise<void> {
		if (palette.is_system) {
			return;
		}
		await this.run('Could not delete the palette', async () => {
			if (!(await this.host.confirm(paletteDeleteQuestion(palette.name)))) {
				return;
			}
			await deletePalette(palette.id);
			if (this.state.selected?.id === palette.id) {
				this.clearSelection();
			}
			this.takePalettes(await getPalettes());
		});
	}

	openNewGroup(): void {
		this.state.newGroup = { open: true, name: '' };
	}

	cancelNewGroup(): void {
		this.state.newGroup = { open: false, name: '' };
	}

	async createGroup(): Promise<void> {
		const s = this.state;
		const palette = s.selected;
		const name = s.newGroup.name.trim();
		if (!palette || palette.is_system || name === '') {
			return;
		}
		await this.run('Could not add the group', async () => {
			const group = await createWordGroup(palette.id, name, null);
			s.newGroup = { open: false, name: '' };
			await this.loadGroups();
			await this.loadDetail();
			await this.selectGroup(group);
		});
	}

	async selectGroup(group: WordGroup): Promise<void> {
		const s = this.state;
		s.selectedGroupId = group.id;
		s.edit = null;
		s.pending = null;
		await this.run('Could not load the word group', () => this.loadDetail());
	}

	startEdit(kind: EditKind, id: number, text: string): void {
		this.state.edit = { kind, id, text };
		this.state.pending = null;
	}

	cancelEdit(): void {
		this.state.edit = null;
	}

	/** Saves the open edit (or sends nothing when there is nothing to save), closes it, refreshes. */
	async saveEdit(): Promise<void> {
		const s = this.state;
		const edit = s.edit;
		const group = shownDetail(s)?.group;
		if (!edit || !group || isReadOnly(s)) {
			return;
		}
		const text = edit.text.trim();
		await this.run('Could not save the change', async () => {
			switch (edit.kind) {
				case 'group-name':
					if (text !== '' && text !== group.name) {
						await updateWordGroup(group.id, text, group.description);
					}
					break;
				case 'description':
					await updateWordGroup(group.id, group.name, text === '' ? null : text);
					break;
				case 'section':
					if (text !== '') {
						await renameSection(edit.id, text);
					}
					break;
				case 'word':
					if (text !== '') {
						await updateWordEntry(edit.id, text);
					}
					break;
			}
			s.edit = null;
			await this.refresh();
		});
	}

	askDelete(kind: DeletionKind, id: number): void {
		this.state.pending = { kind, id };
		this.state.edit = null;
	}

	cancelDelete(): void {
		this.state.pending = null;
	}

	async confirmDelete(): Promise<void> {
		const s = this.state;
		const pending = s.pending;
		const group = shownDetail(s)?.group;
		if (!pending || !group || isReadOnly(s)) {
			return;
		}
		await this.run('Could not delete', async () => {
			switch (pending.kind) {
				case 'group':
					await deleteWordGroup(pending.id);
					s.pending = null;
					s.selectedGroupId = null;
					this.setDetail(null);
					await this.loadGroups();
					this.takePalettes(await getPalettes());
					return;
				case 'description':
					await updateWordGroup(group.id, group.name, null);
					break;
				case 'section':
					await deleteSection(pending.id);
					break;
				case 'word':
					await removeWordEntry(pending.id);
					break;
			}
			s.pending = null;
			await this.refresh();
		});
	}

	/** A change of the section choice; a new heading starts empty with fresh suggestions. */
	async chooseSection(choice: SectionChoice): Promise<void> {
		const form = this.state.wordForm;
		form.section = validSectionChoice(choice, shownDetail(this.state));
		if (choice !== 'new') {
			return;
		}
		form.heading = '';
		await this.run('Could not load the section names', async () => {
			form.allHeadings = await getAllSectionNames();
		});
	}

	/** Adds a previous heading to the shown group at once and makes it the section choice. */
	async usePreviousHeading(name: string): Promise<void> {
		const s = this.state;
		const group = shownDetail(s)?.group;
		if (!group || isReadOnly(s)) {
			return;
		}
		await this.run('Could not add the section', async () => {
			const section = await addSection(group.id, name);
			await this.loadDetail();
			s.wordForm.section = section.id;
			s.wordForm.heading = '';
		});
	}

	/** "Add words": the whole trimmed text becomes one entry, under the chosen section. */
	async addWords(): Promise<void> {
		const s = this.state;
		const form = s.wordForm;
		const words = form.words.trim();
		const group = shownDetail(s)?.group;
		if (words === '' || !group || isReadOnly(s)) {
			return;
		}
		const heading = form.heading.trim();
		if (form.section === 'new' && heading === '') {
			return;
		}
		await this.run('Could not add the words', async () => {
			let sectionId: number | null = null;
			if (form.section === 'new') {
				sectionId = (await addSection(group.id, heading)).id;
				form.heading = '';
				form.section = sectionId;
			} else if (typeof form.section === 'number') {
				sectionId = form.section;
			}
			await addWordEntries(group.id, sectionId, [words]);
			form.words = '';
			await this.refresh();
		});
	}

	/** The palette list again, then the selected palette's groups and group when they remain. */
	private async reloadPalettes(): Promise<void> {
		const s = this.state;
		s.palettes = await getPalettes();
		const id = s.selected?.id;
		if (id === undefined) {
			return;
		}
		const found = s.palettes.find((p) => p.id === id);
		if (!found) {
			this.clearSelection();
			return;
		}
		s.selected = found;
		await this.loadGroups();
		if (s.selectedGroupId !== null) {
			await this.loadDetail();
		}
	}

	/** The groups, the selected group's detail, then the palette list for the counts. */
	private async refresh(): Promise<void> {
		const s = this.state;
		if (!s.selected) {
			return;
		}
		await this.loadGroups();
		if (s.selectedGroupId !== null) {
			await this.loadDetail();
		}
		this.takePalettes(await getPalettes());
	}

	private async loadGroups(): Promise<void> {
		const s = this.state;
		const id = s.selected?.id;
		if (id === undefined) {
			return;
		}
		const groups = await getWordGroups(id);
		// A reply for a palette that is no longer selected is not shown.
		if (s.selected?.id === id) {
			s.groups = groups;
			s.groupsOf = id;
		}
	}

	private async loadDetail(): Promise<void> {
		const s = this.state;
		const id = s.selectedGroupId;
		if (id === null) {
			return;
		}
		const detail = await getWordGroup(id);
		if (s.selectedGroupId === id) {
			this.setDetail(detail);
		}
	}

	private setDetail(detail: WordGroupDetail | null): void {
		const form = this.state.wordForm;
		this.state.detail = detail;
		form.section = validSectionChoice(form.section, detail);
	}

	/** A new list; the selected palette's record follows it when the list still holds it. */
	private takePalettes(list: Palette[]): void {
		const s = this.state;
		s.palettes = list;
		const found = list.find((p) => p.id === s.selected?.id);
		if (found) {
			s.selected = found;
		}
	}

	private clearSelection(): void {
		const s = this.state;
		s.selected = null;
		s.groups = [];
		s.groupsOf = null;
		s.selectedGroupId = null;
		this.setDetail(null);
	}

	/** The record of a palette as the current list holds it, else the record given. */
	private listed(palette: Palette): Palette {
		return this.state.palettes.find((p) => p.id === palette.id) ?? palette;
	}

	/** Runs one action; a failure stops it there and is reported. True when it ran to its end. */
	private async run(action: string, body: () => Promise<void>): Promise<boolean> {
		try {
			await body();
			return true;
		} catch (err) {
			this.host.fail(err, action);
			return false;
		}
	}
}
