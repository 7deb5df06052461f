// Where the editor meets the story bible on the editor page: the entity scan of the open chapter,
// what a click on a mark or a state marker does, the menu's entity entries, and the colours of the
// open chapter's state markers. The entities panel takes the requests it raises (open an entity,
// start a create form) the next time it is shown.
import { onLeaveProject } from '$lib/api/project-scope';
import {
	addEntityFreeNote,
	addEntityNote,
	addStateMarker,
	getStateMarker,
	listChapterMarkerEntities,
	scanText
} from '$lib/api';
import type { ScanHooks } from '$lib/editor/pane';
import type { MenuProvider } from '$lib/editor/context-menu';
import { entityMenuItems } from '$lib/entities/menu';
import { markerColours, visibleIds, type EntityMatch } from '$lib/entities/marks';
import { EntityScan } from '$lib/entities/scan';
import { noPositions, timeSectionForPos, type StateServices } from '$lib/entities/state';
import { decoratingPass } from '$lib/words/pass';
import { showToast } from './toasts.svelte';
import { wordTools } from './word-tools.svelte';
import { entitiesStore as bible } from './entities.svelte';
import { workspace as ws } from './workspace.svelte';

/** An entity the panel is asked to open; `n` tells one request from the next. */
export interface FocusRequest {
	n: number;
	id: number;
	stateTab: boolean;
	stateId: number | null;
}

export class EntityMarksLink {
	/** The open chapter's (marker id, entity id) pairs. */
	markerPairs = $state.raw<[number, number][]>([]);
	focusRequest = $state.raw<FocusRequest | null>(null);
	pendingName = $state<string | null>(null);
	/** The state marker selected in the editor. */
	selectedStateMarkerId = $state<number | null>(null);
	private requests = 0;
	private loadedFor: number | null = null;

	/** Forgets the markers, the selection and the requests of the project left. */
	forget(): void {
		this.markerPairs = [];
		this.focusRequest = null;
		this.pendingName = null;
		this.selectedStateMarkerId = null;
		this.loadedFor = null;
	}

	readonly scan = new EntityScan(
		(text) => scanText(text) as unknown as Promise<EntityMatch[]>,
		() => visibleIds(bible.entities)
	);

	readonly scanHooks: ScanHooks = decoratingPass(this.scan, wordTools.spell);

	readonly menuProvider: MenuProvider = (ctx) =>
		entityMenuItems(ctx, bible.openEntity, {
			onquickadd: (word) => this.quickAdd(word),
			onaddtoentitykanban: (text) => void this.addToKanban(text),
			onaddstatefact: (from, entityId) => void this.addStateFact(from, entityId)
		});

	/** The editor services of the State tab. */
	readonly stateServices: StateServices = {
		getMarkerPositions: () => ws.handle?.current()?.getStateMarkerPositions() ?? noPositions(),
		getTimeSectionForPos: (chapterId, pos) => {
			const editor = ws.handle?.current();
			return editor && chapterId === ws.activeId
				? timeSectionForPos(editor.editor.state.doc, pos)
				: 0;
		},
		onnavtomarker: (markerId, chapterId) => void this.navigateToMarker(markerId, chapterId),
		ondeletestate: (markerId) => {
			ws.handle?.current()?.removeStateMarker(markerId);
			this.markerPairs = this.markerPairs.filter(([m]) => m !== markerId);
		},
		ondeselectmarker: () => ws.handle?.current()?.deselectStateMarker()
	};

	/** Opens the marker's chapter when needed, then selects and shows the marker. */
	async navigateToMarker(markerId: number, chapterId: number): Promise<void> {
		if (ws.activeId !== chapterId) {
			await ws.openChapter(chapterId);
			await new Promise((r) => setTimeout(r, 200));
		}
		ws.handle?.current()?.selectStateMarker(markerId);
	}

	get stateColors(): Record<number, string> {
		return markerColours(this.markerPairs, bible.entities);
	}

	private focus(id: number, stateTab = false, stateId: number | null = null): void {
		ws.showPanelTab('entities');
		this.focusRequest = { n: ++this.requests, id, stateTab, stateId };
	}

	/** A press on a mark: with Ctrl/Cmd and a remembered selection, pin it first; then open. */
	async entityClicked(entityId: number, entityName: string, modifier: boolean): Promise<void> {
		const remembered = ws.remembered;
		if (modifier && remembered && remembered.text.trim() !== '') {
			const positions = ws.createNotePositions();
			if (!positions) {
				return;
			}
			// A failed pin is not caught: the selection stays remembered and nothing opens.
			await addEntityNote(entityId, ws.activeId, positions.yStart, positions.yEnd);
			showToast(`Pinned to ${entityName}`, 'success');
			ws.clearSelection();
		}
		this.focus(entityId);
	}

	quickAdd(word: string): void {
		ws.showPanelTab('entities');
		this.pendingName = word;
	}

	async addToKanban(text: string): Promise<void> {
		const open = bible.openEntity;
		const trimmed = text.trim();
		if (!open || trimmed === '') {
			return;
		}
		try {
			await addEntityFreeNote(open.id, '', trimmed);
			showToast(`Added to \u201c${open.name}\u201d Kanban`, 'success');
		} catch (err) {
			console.error('[kanban] add entity note from editor failed:', err);
			showToast('Could not add to Kanban', 'error');
		}
	}

	async addStateFact(from: number, entityId: number): Promise<void> {
		const chapterId = ws.activeId;
		if (chapterId === null) {
			return;
		}
		try {
			const markerId = await addStateMarker(entityId, chapterId);
			ws.handle?.current()?.insertStateMarker(from, markerId, 'fact');
			this.markerPairs = [...this.markerPairs, [markerId, entityId]];
			this.focus(entityId, true, markerId);
		} catch (err) {
			console.error('[entity-state] add marker failed:', err);
		}
	}

	async stateClicked(stateId: number): Promise<void> {
		try {
			const marker = (await getStateMarker(stateId)) as { entity_id: number } | null;
			if (marker) {
				this.focus(Number(marker.entity_id), true, stateId);
			}
		} catch (err) {
			console.error('[entity-state] marker click failed:', err);
		}
	}

	/** Loads the open chapter's marker list (empty without chapter). */
	async loadMarkers(chapterId: number | null): Promise<void> {
		this.loadedFor = chapterId;
		if (chapterId === null) {
			this.markerPairs = [];
			return;
		}
		let pairs: [number, number][] = [];
		try {
			pairs = await listChapterMarkerEntities(chapterId);
		} catch (err) {
			console.error('[state-markers] failed to load chapter marker entities:', err);
		}
		if (this.loadedFor === chapterId) {
			this.markerPairs = pairs;
		}
	}
}

export const entityMarks = new EntityMarksLink();
onLeaveProject({ reset: () => entityMarks.forget() });
