// Entity forms (the custom fields the author designs per entity type, a project setting) and the
// custom values an entity holds for them (a JSON object in its `custom_fields`). The configuration
// page and the panel's info tab read both the same way; whatever cannot be read counts as empty.

export type FieldType = 'text' | 'longtext' | 'select';

export interface FieldDef {
	id: string;
	label: string;
	type: FieldType;
	/** The choices of a select field as typed, empty lines included; kept whatever the type. */
	options: string[];
}

export const FIELD_TYPES: readonly { value: FieldType; label: string }[] = [
	{ value: 'text', label: 'Short text' },
	{ value: 'longtext', label: 'Long text' },
	{ value: 'select', label: 'Select list' }
];

/** The project setting that holds the entity form of a type. */
export function entityFormKey(type: string): string {
	return `entity_form_${type}`;
}

function parse(text: string | null | undefined): unknown {
	if (!text) {
		return undefined;
	}
	try {
		return JSON.parse(text) as unknown;
	} catch {
		return undefined;
	}
}

const isFieldType = (t: unknown): t is FieldType =>
	t === 'text' || t === 'longtext' || t === 'select';

/**
 * The field definitions of a stored entity form, normalised: a missing id (absent, null, false, 0
 * or empty) takes `missingId()`, a label that is not text becomes empty, an unknown type "text",
 * options that are not a list none. Text that is not a JSON array gives no fields.
 */
export function readEntityForm(
	text: string | null | undefined,
	missingId: () => string
): FieldDef[] {
	const value = parse(text);
	if (!Array.isArray(value)) {
		return [];
	}
	return value.map((raw: unknown) => {
		const o = (raw !== null && typeof raw === 'object' ? raw : {}) as Record<string, unknown>;
		return {
			id: o.id ? String(o.id) : missingId(),
			label: typeof o.label === 'string' ? o.label : '',
			type: isFieldType(o.type) ? o.type : 'text',
			options: Array.isArray(o.options) ? o.options.map((x) => String(x)) : []
		};
	});
}

/** The stored text of an entity form: the four properties in order, without spaces. */
export function writeEntityForm(fields: readonly FieldDef[]): string {
	return JSON.stringify(
		fields.map((f) => ({ id: f.id, label: f.label, type: f.type, options: f.options }))
	);
}

/** A new field id: a random UUID, or where the platform has none a random base-36 id with the time. */
export function newFieldId(
	c: { randomUUID?: () => string } | undefined = globalThis.crypto,
	random: () => number = Math.random,
	now: () => number = Date.now
): string {
	if (typeof c?.randomUUID === 'function') {
		return c.randomUUID();
	}
	return `f_${random().toString(36).slice(2)}${now().toString(36)}`;
}

/** The options box's text as options: split at line feeds, nothing trimmed or dropped. */
export function optionsFromText(text: string): string[] {
	return text.split('\n');
}

/** The choices a select field offers: the options trimmed, blank ones dropped. */
export function selectChoices(options: readonly string[]): string[] {
	return options.map((o) => o.trim()).filter((o) => o !== '');
}

/** An entity's custom values: its JSON object, or an empty one for anything else. */
export function readCustomValues(text: string | null | undefined): Record<string, unknown> {
	const value = parse(text);
	return value !== null && typeof value === 'object' && !Array.isArray(value)
		? { ...(value as Record<string, unknown>) }
		: {};
}

/** Whether the entity holds at least one custom value (changing its type then clears them). */
export function hasCustomValues(text: string | null | undefined): boolean {
	return Object.keys(readCustomValues(text)).length > 0;
}

/** The text shown for a stored value: a string as it is, anything else absent or as text. */
export function valueText(value: unknown): string {
	if (value === undefined || value === null) {
		return '';
	}
	return typeof value === 'string' ? value : JSON.stringify(value);
}
