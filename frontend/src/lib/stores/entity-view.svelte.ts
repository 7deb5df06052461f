// What the entities panel loads for the entity it has open: its pinned excerpts with their texts,
// its kanban cards, its state markers with the keys, references and section order they are read
// with. Loads run one after another, the excerpt texts (a chapter fetch each) after them in the
// background; when one fails every list is emptied (the state keys keep what came). An answer for
// an entity that is no longer open is dropped.
import {
	getChapter,
	getDistinctStateKeys,
	getEntityFreeNotes,
	getEntityMarkers,
	getEntityMarkerSections,
	getEntityNotes,
	getIncomingEntityRefs,
	getTimeSectionOrder,
	type EntityFreeNote,
	type EntityNote,
	type StateMarker,
	type TimeSectionOrder
} from '$lib/api';
import { storedExcerptTexts } from '$lib/entities/excerpts';

/** (source entity id, source name, active, chapter id, marker id) */
export type IncomingRef = [number, string, boolean, number, number];

export class EntityViewData {
	busy = $state(false);
	notes = $state.raw<EntityNote[]>([]);
	/** Note id to its stored text (null when it cannot be read). */
	excerptTexts = $state.raw<Readonly<Record<number, string | null>>>({});
	freeNotes = $state.raw<EntityFreeNote[]>([]);
	markers = $state.raw<StateMarker[]>([]);
	stateKeys = $state.raw<string[]>([]);
	incomingRefs = $state.raw<IncomingRef[]>([]);
	sectionOrder = $state.raw<TimeSectionOrder[]>([]);
	/** Marker id to its section index. */
	markerSections = $state.raw<Readonly<Record<number, number>>>({});

	private entityId: number | null = null;
	private seq = 0;

	/** Loads everything of the entity; resolves when the lists are in (excerpt texts follow). */
	async load(entityId: number): Promise<void> {
		const seq = ++this.seq;
		const current = () => seq === this.seq;
		if (this.entityId !== entityId) {
			this.empty();
		}
		this.entityId = entityId;
		this.busy = true;
		try {
			const notes = await getEntityNotes(entityId);
			if (!current()) {
				return;
			}
			this.notes = notes;
			const freeNotes = await getEntityFreeNotes(entityId);
			const markers = await getEntityMarkers(entityId);
			const keys = await getDistinctStateKeys();
			if (!current()) {
				return;
			}
			this.freeNotes = freeNotes;
			this.markers = markers;
			this.stateKeys = keys;
			const refs = await getIncomingEntityRefs(entityId);
			const order = await getTimeSectionOrder();
			const sections = await getEntityMarkerSections(entityId);
			if (!current()) {
				return;
			}
			this.incomingRefs = refs;
			this.sectionOrder = order;
			this.markerSections = Object.fromEntries(
				sections.map(([marker, , index]) => [marker, index])
			);
			// Read in the background once the lists are in: the chapters they fetch would
			// otherwise queue ahead of the lists' commands.
			void this.loadExcerptTexts(notes, seq);
		} catch (err) {
			console.error('[entity] load failed:', err);
			if (current()) {
				this.empty();
			}
		} finally {
			if (current()) {
				this.busy = false;
			}
		}
	}

	/** After an excerpt was pinned or removed. */
	async reloadNotes(entityId: number): Promise<void> {
		const seq = this.seq;
		const notes = await getEntityNotes(entityId);
		if (seq === this.seq && this.entityId === entityId) {
			this.notes = notes;
			await this.loadExcerptTexts(notes, seq);
		}
	}

	async reloadFreeNotes(entityId: number): Promise<void> {
		const seq = this.seq;
		const list = await getEntityFreeNotes(entityId);
		if (seq === this.seq && this.entityId === entityId) {
			this.freeNotes = list;
		}
	}

	/** After a checkpoint was saved or deleted: its markers, the keys, the order and sections. */
	async reloadState(entityId: number): Promise<void> {
		const seq = this.seq;
		const markers = await getEntityMarkers(entityId);
		const keys = await getDistinctStateKeys();
		const order = await getTimeSectionOrder();
		let sections: Readonly<Record<number, number>> = {};
		try {
			const rows = await getEntityMarkerSections(entityId);
			sections = Object.fromEntries(rows.map(([marker, , index]) => [marker, index]));
		} catch (err) {
			console.error('[entity-state] loadMarkerSectionMap failed:', err);
		}
		if (seq === this.seq && this.entityId === entityId) {
			this.markers = markers;
			this.stateKeys = keys;
			this.sectionOrder = order;
			this.markerSections = sections;
		}
	}

	/** Reads the stored texts again (after the chapter left in the editor was saved). */
	refreshExcerptTexts(): Promise<void> {
		return this.notes.length === 0
			? Promise.resolve()
			: this.loadExcerptTexts(this.notes, this.seq);
	}

	private async loadExcerptTexts(notes: EntityNote[], seq: number): Promise<void> {
		const texts = await storedExcerptTexts(notes, getChapter);
		if (seq === this.seq && this.notes === notes) {
			this.excerptTexts = texts;
		}
	}

	private empty(): void {
		this.notes = [];
		this.excerptTexts = {};
		this.freeNotes = [];
		this.markers = [];
		this.incomingRefs = [];
		this.sectionOrder = [];
		this.markerSections = {};
	}
}
