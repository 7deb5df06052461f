// Pure rules of the shared panel controls: which option a panel selector shows, and how a colour
// field reads colours.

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
