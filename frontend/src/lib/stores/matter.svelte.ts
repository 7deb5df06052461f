// The "Pages" mode's data: the book's matter pages, the page exclusions and the chapter titles,
// with the page writes. Every write reloads pages and exclusions together afterwards, also when it
// failed (an error toast says so), so the list never shows an order or content that was not stored.
// `onChange` refreshes the preview after the writes that change the typeset book.
import * as api from '$lib/api';
import { showCommandError } from '$lib/api/errors';
import { type Exclusion, type MatterPage, splitByPosition, typeLabel } from '$lib/format/matter';

export interface ChapterLine {
	id: number;
	title: string;
}

export class MatterStore {
	pages = $state.raw<MatterPage[]>([]);
	exclusions = $state.raw<Exclusion[]>([]);
	chapters = $state.raw<ChapterLine[]>([]);

	constructor(private readonly onChange: () => void) {}

	get front(): MatterPage[] {
		return splitByPosition(this.pages).front;
	}

	get back(): MatterPage[] {
		return splitByPosition(this.pages).back;
	}

	async load(): Promise<void> {
		const [chapters] = await Promise.all([api.getChapters(), this.reload()]);
		this.chapters = chapters.map((c) => ({ id: c.id, title: c.title }));
	}

	/** Pages and exclusions, read together. */
	async reload(): Promise<void> {
		const [pages, exclusions] = await Promise.all([api.getFormatPages(), api.listPageExclusions()]);
		this.pages = pages as unknown as MatterPage[];
		this.exclusions = exclusions as unknown as Exclusion[];
	}

	/** Runs one write, then reloads; true when the write was stored. */
	private async write(run: () => Promise<unknown>, action: string): Promise<boolean> {
		let ok = true;
		try {
			await run();
		} catch (err) {
			ok = false;
			showCommandError(err, action);
		}
		try {
			await this.reload();
		} catch (err) {
			showCommandError(err, 'Could not load the matter pages');
		}
		return ok;
	}

	/** Every field of `page` as stored, with the changes in `patch`. */
	private update(page: MatterPage, patch: Partial<MatterPage>, action: string): Promise<boolean> {
		const p = { ...page, ...patch };
		return this.write(
			() =>
				api.updateFormatPage(
					p.id,
					p.page_role,
					p.title,
					p.content,
					p.position,
					p.include_in,
					p.vertical_align,
					p.ebook_metadata_tag
				),
			action
		);
	}

	async add(role: string, position: 'front' | 'back'): Promise<void> {
		const title = typeLabel(role) === role ? 'New Page' : typeLabel(role);
		if (
			await this.write(() => api.addFormatPage(role, title, position), 'Could not add the page')
		) {
			this.onChange();
		}
	}

	/** Writes the trimmed title when it differs from the stored one; an empty title is allowed. */
	async rename(page: MatterPage, text: string): Promise<void> {
		const title = text.trim();
		if (title === page.title) {
			return;
		}
		if (await this.update(page, { title }, 'Could not rename the page')) {
			this.onChange();
		}
	}

	async remove(page: MatterPage): Promise<void> {
		if (await this.write(() => api.deleteFormatPage(page.id), 'Could not remove the page')) {
			this.onChange();
		}
	}

	/** The new order of one position's pages. */
	async reorder(ids: number[]): Promise<void> {
		if (await this.write(() => api.reorderFormatPages(ids), 'Could not reorder the pages')) {
			this.onChange();
		}
	}

	/** Includes the page in the profile when it is excluded there, else excludes it. */
	async toggleExclusion(
		pageId: number,
		profileId: number,
		selectedProfileId: number | null
	): Promise<void> {
		const excluded = this.exclusions.some(
			(e) => e.page_id === pageId && e.profile_id === profileId
		);
		const ok = await this.write(
			() =>
				excluded
					? api.removePageExclusion(pageId, profileId)
					: api.addPageExclusion(pageId, profileId),
			excluded ? 'Could not include the page' : 'Could not exclude the page'
		);
		if (ok && profileId === selectedProfileId) {
			this.onChange();
		}
	}

	/** Stores an editor's content (and, from the rich-text editor, the vertical alignment). */
	async saveContent(page: MatterPage, content: string, verticalAlign?: string): Promise<void> {
		const patch: Partial<MatterPage> = { content };
		if (verticalAlign !== undefined) {
			patch.vertical_align = verticalAlign;
		}
		if (await this.update(page, patch, 'Could not save the page')) {
			this.onChange();
		}
	}

	/** Gives `tag` to the page, replacing its own; an empty tag clears it. No preview refresh. */
	async setTag(page: MatterPage, tag: string): Promise<void> {
		await this.update(page, { ebook_metadata_tag: tag }, 'Could not tag the page');
	}

	/** Clears `tag` from the page holding it. */
	async clearTag(tag: string): Promise<void> {
		const page = this.pages.find((p) => p.ebook_metadata_tag === tag);
		if (page) {
			await this.setTag(page, '');
		}
	}
}
