// The time flow page's state: the active book's section cards in story-time order and whether
// the on-screen order differs from the saved one. Failures go to the console only; the cards
// shown stay as they were.
import {
	getAllTimeSections,
	getTimeSectionOrder,
	resetTimeSectionOrder,
	saveTimeSectionOrder
} from '$lib/api';
import {
	buildCards,
	orderCards,
	orderEntries,
	type BookChapterSections,
	type TimeFlowCard
} from '$lib/planning/timeflow';

export class TimeFlowStore {
	loading = $state(true);
	cards = $state.raw<TimeFlowCard[]>([]);
	dirty = $state(false);

	async load(): Promise<void> {
		this.loading = true;
		try {
			const started = performance.now();
			const chapters = (await getAllTimeSections()) as BookChapterSections[];
			const saved = await getTimeSectionOrder();
			performance.measure('tlw-timeflow-load', { start: started });
			this.cards = orderCards(buildCards(chapters), saved);
			this.dirty = false;
		} catch (err) {
			console.error('[timeflow] load failed:', err);
		} finally {
			this.loading = false;
		}
	}

	/** A tentative order while a card is dragged. */
	consider(cards: TimeFlowCard[]): void {
		this.cards = cards;
	}

	/** The order a drop left. */
	dropped(cards: TimeFlowCard[]): void {
		this.cards = cards;
		this.dirty = true;
	}

	async save(): Promise<void> {
		try {
			await saveTimeSectionOrder(orderEntries(this.cards));
			this.dirty = false;
		} catch (err) {
			console.error('[timeflow] save failed:', err);
		}
	}

	async reset(): Promise<void> {
		try {
			await resetTimeSectionOrder();
		} catch (err) {
			console.error('[timeflow] reset failed:', err);
			return;
		}
		await this.load();
	}
}
