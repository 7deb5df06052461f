// The one drag-and-drop list of the front end. A list element gets `sortable` (drag by the whole
// item) or `sortableByHandle` (drag by the elements marked with `dragHandle`); its children are
// the items, each with a unique `id`. While a drag goes on the list reports "consider", when it
// ends "finalize" (the receiving list first on a drop into another list of the same `type`),
// each with the list's new items in `detail.items` and the drag's source in `detail.info`.
// Lists animate moves with `flip` over `moveMs`. Everything pages use comes from here, so the
// library stays behind one seam.
import type { ActionReturn } from 'svelte/action';
import {
	dndzone,
	dragHandle,
	dragHandleZone,
	SOURCES,
	TRIGGERS,
	type DndEvent
} from 'svelte-dnd-action';

export { flip } from 'svelte/animate';
export { dragHandle, SOURCES, TRIGGERS };

/** Item move animation of every list, in milliseconds. */
export const MOVE_MS = 160;

export interface SortableItem {
	id: string | number;
}

export interface SortableOptions<T extends SortableItem> {
	items: T[];
	/** Items move only between lists of the same type. */
	type?: string;
	/** Move animation time in milliseconds (160 by default). */
	moveMs?: number;
	disabled?: boolean;
	/** Style of the list while an item is dragged over it. */
	dropTargetStyle?: Record<string, string>;
}

/** The "consider" and "finalize" reports. */
export type SortEvent<T extends SortableItem> = CustomEvent<DndEvent<T>>;

/** The list element's event attributes. */
export interface SortableAttributes<T extends SortableItem> {
	onconsider?: (e: SortEvent<T>) => void;
	onfinalize?: (e: SortEvent<T>) => void;
}

type SortableAction<T extends SortableItem> = ActionReturn<
	SortableOptions<T>,
	SortableAttributes<T>
>;

function libraryOptions<T extends SortableItem>(o: SortableOptions<T>) {
	return {
		items: o.items,
		type: o.type,
		flipDurationMs: o.moveMs ?? MOVE_MS,
		dragDisabled: o.disabled ?? false,
		morphDisabled: true,
		dropTargetStyle: o.dropTargetStyle ?? {}
	};
}

/** Makes the children of `node` a sortable list, dragged by the whole item. */
export function sortable<T extends SortableItem>(
	node: HTMLElement,
	options: SortableOptions<T>
): SortableAction<T> {
	const zone = dndzone(node, libraryOptions(options));
	return {
		update: (next: SortableOptions<T>) => {
			zone.update?.(libraryOptions(next));
		},
		destroy: () => {
			zone.destroy?.();
		}
	};
}

/** As `sortable`, but an item is dragged only by its `dragHandle` elements. */
export function sortableByHandle<T extends SortableItem>(
	node: HTMLElement,
	options: SortableOptions<T>
): SortableAction<T> {
	const zone = dragHandleZone(node, libraryOptions(options));
	return {
		update: (next: SortableOptions<T>) => {
			zone.update?.(libraryOptions(next));
		},
		destroy: () => {
			zone.destroy?.();
		}
	};
}
