// Small list operations of the card editor.

/** The list with the item at `index` swapped with its neighbour; unchanged at either end. */
export function moveItem<T>(list: readonly T[], index: number, by: -1 | 1): T[] {
	const j = index + by;
	const out = [...list];
	if (index < 0 || index >= list.length || j < 0 || j >= list.length) {
		return out;
	}
	[out[index], out[j]] = [out[j], out[index]];
	return out;
}
