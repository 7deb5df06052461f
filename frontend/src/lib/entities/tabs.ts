// The tabs of an open entity, as the setting `entity_view_tab` keeps them.

export const ENTITY_TABS = ['info', 'excerpts', 'notes', 'state', 'photos'] as const;
export type EntityTab = (typeof ENTITY_TABS)[number];

export function isEntityTab(value: unknown): value is EntityTab {
	return typeof value === 'string' && (ENTITY_TABS as readonly string[]).includes(value);
}
