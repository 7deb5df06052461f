// The entities panel's create form: its fields, the pending aliases and what "Create Entity" sends.
import { defaultColour, type EntityType } from './types';

export interface CreateForm {
	name: string;
	type: EntityType;
	colour: string;
	subtitle: string;
	description: string;
	age: string;
	aliases: string[];
	aliasInput: string;
}

export interface CreateOptions {
	subtitle: string;
	/** Empty unless the type is "character". */
	age: string;
	aliases: string[];
}

export interface CreateRequest {
	name: string;
	type: EntityType;
	description: string;
	colour: string;
	options: CreateOptions;
}

/** A fresh form for a character named `name`. */
export function emptyCreateForm(name = ''): CreateForm {
	return {
		name,
		type: 'character',
		colour: defaultColour('character'),
		subtitle: '',
		description: '',
		age: '',
		aliases: [],
		aliasInput: ''
	};
}

/** The pending aliases with the typed one added (trimmed; not when blank or already pending). */
export function withPendingAlias(aliases: readonly string[], input: string): string[] {
	const alias = input.trim();
	return alias === '' || aliases.includes(alias) ? [...aliases] : [...aliases, alias];
}

/** The pending aliases without every one equal to `alias`. */
export function withoutPendingAlias(aliases: readonly string[], alias: string): string[] {
	return aliases.filter((a) => a !== alias);
}

/**
 * What "Create Entity" sends, or null while the trimmed name is empty. An alias still typed in
 * the input counts as added; an age is sent for a character only.
 */
export function createRequest(form: CreateForm): CreateRequest | null {
	const name = form.name.trim();
	if (name === '') {
		return null;
	}
	return {
		name,
		type: form.type,
		description: form.description.trim(),
		colour: form.colour,
		options: {
			subtitle: form.subtitle.trim(),
			age: form.type === 'character' ? form.age.trim() : '',
			aliases: withPendingAlias(form.aliases, form.aliasInput)
		}
	};
}
