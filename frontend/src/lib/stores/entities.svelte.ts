// The editor page's story-bible entities: the list as `get_entities` answers it, each chapter's
// mention total, and the changes the entities panel asks for. After every change the list is
// reloaded, then (without waiting) the mention totals, and the editor's spelling cache is cleared
// and its entity marks rescanned. Refreshes that overlap collapse into one run after the last.
import {
	addAlias,
	createEntity,
	deleteEntity,
	getEntities,
	removeAlias,
	scanAllChapters,
	setEntityAge,
	setEntitySubtitle,
	setEntityVisible,
	updateEntity,
	type Entity
} from '$lib/api';
import type { CreateOptions } from '$lib/entities/create-form';
import { coalesce } from '$lib/entities/refresh';
import { onLeaveProject } from '$lib/api/project-scope';

/** What a refresh asks of the open chapter's editor. */
export interface EntityEditorHooks {
	clearSpellCache(): void;
	rescan(): void;
}

export class EntitiesStore {
	entities = $state.raw<Entity[]>([]);
	/** Chapter id to its number of entity mentions, for the chapters above 0. */
	mentionTotals = $state.raw<Record<number, number>>({});
	/** The entity open in the entities panel, for the editor's menu. */
	openEntity = $state.raw<{ id: number; name: string } | null>(null);
	/** The open chapter's editor, when there is one. */
	editor: () => EntityEditorHooks | null = () => null;

	private readonly refreshRun = coalesce(async () => {
		const start = performance.now();
		this.entities = await getEntities();
		// Measured for the benchmarks: one entry per refresh run, up to the new list.
		performance.measure('tlw-entities-refresh', { start });
		void this.loadMentionTotals();
		const editor = this.editor();
		editor?.clearSpellCache();
		editor?.rescan();
	});

	/** The list and the mention totals of the active book (failures leave what was there). */
	async load(): Promise<void> {
		try {
			this.entities = await getEntities();
		} catch (err) {
			console.warn('[entities] load failed:', err);
		}
		await this.loadMentionTotals();
	}

	async loadMentionTotals(): Promise<void> {
		try {
			const totals: Record<number, number> = {};
			for (const c of await scanAllChapters()) {
				if (c.total > 0) {
					totals[c.chapter_id] = c.total;
				}
			}
			this.mentionTotals = totals;
		} catch (err) {
			// Until the scanner answers, the old totals stay.
			console.warn('[entities] mention counts failed:', err);
		}
	}

	/** Reloads the list, then the totals and the editor's marks; collapses overlapping calls. */
	refresh(): Promise<void> {
		return this.refreshRun();
	}

	async create(
		name: string,
		type: string,
		description: string,
		colour: string,
		options: CreateOptions
	): Promise<void> {
		const id = await createEntity(name, type, description, colour);
		if (id) {
			if (options.subtitle) {
				await setEntitySubtitle(id, options.subtitle);
			}
			if (type === 'character' && options.age) {
				await setEntityAge(id, options.age);
			}
			for (const alias of options.aliases) {
				if (alias.trim() !== '') {
					await addAlias(id, alias.trim());
				}
			}
		}
		await this.refresh();
	}

	async update(
		id: number,
		name: string,
		type: string,
		description: string,
		colour: string
	): Promise<void> {
		await updateEntity(id, name, type, description, colour);
		await this.refresh();
	}

	async remove(id: number): Promise<void> {
		await deleteEntity(id);
		await this.refresh();
	}

	async addAlias(id: number, alias: string): Promise<void> {
		await addAlias(id, alias);
		await this.refresh();
	}

	async removeAlias(id: number, alias: string): Promise<void> {
		await removeAlias(id, alias);
		await this.refresh();
	}

	/** Custom values stored from the panel: the listed entity takes them without a reload. */
	patchCustomFields(id: number, json: string): void {
		this.entities = this.entities.map((e) => (e.id === id ? { ...e, custom_fields: json } : e));
	}

	async toggleVisible(id: number): Promise<void> {
		const entity = this.entities.find((e) => e.id === id);
		if (!entity) {
			return;
		}
		await setEntityVisible(id, !entity.visible);
		await this.refresh();
	}
}

export const entitiesStore = new EntitiesStore();
onLeaveProject({
	reset: () => {
		entitiesStore.entities = [];
		entitiesStore.mentionTotals = {};
		entitiesStore.openEntity = null;
	}
});
