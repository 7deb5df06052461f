import { describe, expect, it } from 'vitest';
import {
	hasCustomValues,
	newFieldId,
	optionsFromText,
	readCustomValues,
	readEntityForm,
	selectChoices,
	writeEntityForm
} from './form';

describe('readEntityForm', () => {
	const fresh = () => 'new';
	it.each([
		['missing', null, []],
		['empty', '', []],
		['not JSON', '[{"id":', []],
		['an object, not an array', '{"id":"a","label":"Climate"}', []],
		[
			'a whole field',
			'[{"id":"a","label":"Climate","type":"select","options":["hot","","cold"]}]',
			[{ id: 'a', label: 'Climate', type: 'select', options: ['hot', '', 'cold'] }]
		],
		[
			'type number read as text, missing options empty, other properties dropped',
			'[{"id":"b","label":"Height","type":"number","unit":"cm"}]',
			[{ id: 'b', label: 'Height', type: 'text', options: [] }]
		],
		[
			'a label that is not text, options that are not a list',
			'[{"id":"c","label":7,"type":"longtext","options":"x"}]',
			[{ id: 'c', label: '', type: 'longtext', options: [] }]
		],
		[
			'missing ids (absent, null, false, 0, empty) take a new one; elements that are no objects',
			'[{"label":"a"},{"id":null},{"id":false},{"id":0},{"id":""},5,null]',
			Array.from({ length: 7 }, (_, i) => ({
				id: 'new',
				label: i === 0 ? 'a' : '',
				type: 'text',
				options: []
			}))
		]
	])('%s', (_, text, fields) => {
		expect(readEntityForm(text, fresh)).toEqual(fields);
	});

	it('reads back what it writes, compact and in property order', () => {
		const fields = readEntityForm(
			'[{"type":"select","options":["x"],"label":"L","id":"i"}]',
			fresh
		);
		expect(writeEntityForm(fields)).toBe(
			'[{"id":"i","label":"L","type":"select","options":["x"]}]'
		);
	});
});

describe('custom values', () => {
	it.each([
		['an object', '{"a":"x","b":"y"}', { a: 'x', b: 'y' }, true],
		['an empty object', '{}', {}, false],
		['empty text', '', {}, false],
		['not JSON', 'not json', {}, false],
		['an array', '["a"]', {}, false],
		['null', 'null', {}, false],
		['a string', '"a"', {}, false]
	])('%s', (_, text, values, has) => {
		expect(readCustomValues(text)).toEqual(values);
		expect(hasCustomValues(text)).toBe(has);
	});
});

describe('options', () => {
	it('keeps an empty line between two options as an option of its own', () => {
		expect(optionsFromText('north\n\nsouth')).toEqual(['north', '', 'south']);
	});

	it('offers the options trimmed, blank ones dropped', () => {
		expect(selectChoices([' north ', '', '  ', 'south'])).toEqual(['north', 'south']);
	});
});

describe('newFieldId', () => {
	it('is a UUID where the platform makes them, else a base-36 id with the time', () => {
		expect(newFieldId({ randomUUID: () => 'uuid' })).toBe('uuid');
		expect(
			newFieldId(
				{},
				() => 0.5,
				() => 36
			)
		).toBe('f_i10');
	});
});
