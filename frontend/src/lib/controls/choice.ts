// Pure rules of the shared panel controls: which option a panel selector shows, what a select shows
// for a value none of its choices holds, and how a colour field reads colours.

export interface PanelOption {
	id: string;
	label: string;
	icon?: string;
	count?: number;
}

export interface PanelGroup {
	group: string;
	items: PanelOption[];
}

/** True when `items` is a list of groups (not empty, the first element holding an items list). */
export function isGrouped(
	items: readonly (PanelOption | PanelGroup)[]
): items is readonly PanelGroup[] {
	return items.length > 0 && Array.isArray((items[0] as PanelGroup).items);
}

/** Every option, groups flattened in order. */
export function allOptions(items: readonly (PanelOption | PanelGroup)[]): PanelOption[] {
	return isGrouped(items) ? items.flatMap((g) => g.items) : [...(items as readonly PanelOption[])];
}

/** The option whose id is `value`, else the first option, else null. */
export function currentOption(
	items: readonly (PanelOption | PanelGroup)[],
	value: string | null | undefined
): PanelOption | null {
	const options = allOptions(items);
	return options.find((o) => o.id === value) ?? options[0] ?? null;
}

/** What a select shows for a stored value that none of its choices holds: the value as it is (a
 *  line spacing of 1.4, a dictionary "de_DE"), so the box never looks empty while the setting holds
 *  something; nothing for a value that is not text, a number or a truth value. */
export function unlistedText(value: unknown): string {
	return ['string', 'number', 'boolean'].includes(typeof value) ? String(value) : '';
}

/** "#" and six lower-case hex digits, or null: one leading "#" and an alpha pair are dropped. */
export function normaliseColour(value: unknown): string | null {
	if (typeof value !== 'string') {
		return null;
	}
	let hex = value.trim();
	if (hex.startsWith('#')) {
		hex = hex.slice(1);
	}
	if (hex.length === 8) {
		hex = hex.slice(0, 6);
	}
	return /^[0-9a-fA-F]{6}$/.test(hex) ? `#${hex.toLowerCase()}` : null;
}
