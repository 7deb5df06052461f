// The entities panel's list: the type tab and the filter, then the groups by type.
import type { Entity } from '$lib/api';
import { ENTITY_TYPES, type EntityType, type EntityTypeInfo } from './types';

export type TypeTab = 'all' | EntityType;

export const TYPE_TABS: readonly { id: TypeTab; label: string }[] = [
	{ id: 'all', label: 'All' },
	...ENTITY_TYPES.map((t) => ({ id: t.value, label: t.heading }))
];

/**
 * The entities of the tab's type (all for "all") whose name or one of whose aliases contains the
 * filter, ignoring case. A filter that is blank once trimmed keeps everything; otherwise it is
 * compared as typed, spaces included.
 */
export function filterEntities(
	entities: readonly Entity[],
	tab: TypeTab,
	filter: string
): Entity[] {
	const needle = filter.toLowerCase();
	const blank = filter.trim() === '';
	return entities.filter(
		(e) =>
			(tab === 'all' || e.entity_type === tab) &&
			(blank ||
				e.name.toLowerCase().includes(needle) ||
				(e.aliases ?? []).some((a) => a.toLowerCase().includes(needle)))
	);
}

export interface EntityGroup {
	type: EntityTypeInfo;
	entities: Entity[];
}

/** Groups by type in the fixed order, list order kept inside; empty groups and other types left out. */
export function groupEntities(entities: readonly Entity[]): EntityGroup[] {
	return ENTITY_TYPES.map((type) => ({
		type,
		entities: entities.filter((e) => e.entity_type === type.value)
	})).filter((g) => g.entities.length > 0);
}
