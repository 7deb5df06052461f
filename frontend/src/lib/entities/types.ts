// The four entity types the story bible's pages know, with their labels and default colours. An
// entity of any other stored type is kept by the back end but listed nowhere.

export type EntityType = 'character' | 'place' | 'thing' | 'other';

export interface EntityTypeInfo {
	value: EntityType;
	/** "Character" */
	label: string;
	/** The list's group heading, "Characters". */
	heading: string;
	/** Preset in the create form and shown for an entity without a colour of its own. */
	colour: string;
}

export const ENTITY_TYPES: readonly EntityTypeInfo[] = [
	{ value: 'character', label: 'Character', heading: 'Characters', colour: '#2d6a5e' },
	{ value: 'place', label: 'Place', heading: 'Places', colour: '#6a4c2d' },
	{ value: 'thing', label: 'Thing', heading: 'Things', colour: '#4c2d6a' },
	{ value: 'other', label: 'Other', heading: 'Other', colour: '#2d4c6a' }
];

/** The type's entry, or undefined for a type outside the four. */
export function typeInfo(type: string | null | undefined): EntityTypeInfo | undefined {
	return ENTITY_TYPES.find((t) => t.value === type);
}

/** The type's default colour; "#666666" for a type outside the four. */
export function defaultColour(type: string | null | undefined): string {
	return typeInfo(type)?.colour ?? '#666666';
}

/** The colour an entity is drawn in: its own, or its type's default when it has none. */
export function entityColour(e: { color?: string | null; entity_type: string }): string {
	return e.color ? e.color : defaultColour(e.entity_type);
}
