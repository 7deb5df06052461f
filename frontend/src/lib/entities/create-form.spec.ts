import { describe, expect, it } from 'vitest';
import {
	createRequest,
	emptyCreateForm,
	withoutPendingAlias,
	withPendingAlias,
	type CreateForm
} from './create-form';

describe('pending aliases', () => {
	it.each([
		['adds the trimmed input', ['Ann'], '  Annie ', ['Ann', 'Annie']],
		['keeps a duplicate once', ['Ann'], 'Ann', ['Ann']],
		['compares exactly', ['Ann'], 'ann', ['Ann', 'ann']],
		['ignores a blank input', ['Ann'], '   ', ['Ann']]
	])('%s', (_, before, input, after) => {
		expect(withPendingAlias(before, input)).toEqual(after);
	});

	it('removes every alias equal to the one clicked', () => {
		expect(withoutPendingAlias(['a', 'b', 'a'], 'a')).toEqual(['b']);
	});
});

describe('createRequest', () => {
	const form = (over: Partial<CreateForm>): CreateForm => ({ ...emptyCreateForm(), ...over });

	it('sends nothing for a blank name', () => {
		expect(createRequest(form({ name: '   ' }))).toBeNull();
	});

	it('trims the texts and adds the alias still typed in the input', () => {
		expect(
			createRequest(
				form({
					name: ' Joanna ',
					description: ' a sailor ',
					subtitle: ' eldest ',
					age: ' 30 ',
					aliases: ['Jo'],
					aliasInput: ' Annie '
				})
			)
		).toEqual({
			name: 'Joanna',
			type: 'character',
			description: 'a sailor',
			colour: '#2d6a5e',
			options: { subtitle: 'eldest', age: '30', aliases: ['Jo', 'Annie'] }
		});
	});

	it('sends no age for a place, though one was typed as a character', () => {
		const req = createRequest(form({ name: 'Harbour', type: 'place', age: '30' }));
		expect(req?.options.age).toBe('');
	});
});
