// What the family tree view shares with the page header, its person cards and its lines: the
// header state, the characters by id, and the layout state of the open tree's lines.
import { onLeaveProject } from '$lib/api/project-scope';
import type { Entity } from '$lib/api/records';
import {
	computeLayout,
	EMPTY_LAYOUT,
	type FamilyLayout,
	type LayoutCard,
	type LayoutLine
} from './layout';

declare global {
	interface Window {
		/** Set by the benchmark: each layout rebuild's duration in milliseconds is pushed here. */
		__tlwFamilyLayoutTimes?: number[];
	}
}

class FamilyShared {
	activeTreeName = $state<string | null>(null);
	/** False until the view has read its trees and opened the remembered one. */
	ready = $state(false);
	/** The number of characters, or null until the view has read them. */
	charactersCount = $state<number | null>(null);
	leftPanelOpen = $state(false);
	rightPanelOpen = $state(false);
	charactersById = $state.raw<Map<number, Entity>>(new Map());
	layout = $state.raw<FamilyLayout>(EMPTY_LAYOUT);

	/** Rebuilds the layout state from the open tree's cards and lines. */
	relayout(cards: readonly LayoutCard[], lines: readonly LayoutLine[]): void {
		const times = typeof window === 'undefined' ? undefined : window.__tlwFamilyLayoutTimes;
		const t0 = times ? performance.now() : 0;
		this.layout = computeLayout(cards, lines);
		times?.push(performance.now() - t0);
	}

	/** Back to none, not read and closed: the view was left. */
	reset(): void {
		this.activeTreeName = null;
		this.ready = false;
		this.charactersCount = null;
		this.leftPanelOpen = false;
		this.rightPanelOpen = false;
		this.charactersById = new Map();
		this.layout = EMPTY_LAYOUT;
	}
}

export const familyShared = new FamilyShared();
onLeaveProject({ reset: () => familyShared.reset() });
