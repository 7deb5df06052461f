import { describe, expect, it } from 'vitest';
import { checkCatalogue, loadCatalogue } from '../../../../scripts/bridge/settings-catalogue.mjs';

// A one-category catalogue around `keys`, with a group of two prefixes when asked.
const catalogue = (keys: object[], groups?: object) => ({
	lists: { align: [{ value: 'left', label: 'Left' }] },
	categories: [{ name: 'c', column: 'c_json', groups, keys }],
	slot: { names: ['s'], keys: [] }
});

describe('the settings catalogue', () => {
	it('holds as committed', () => {
		expect(() => loadCatalogue()).not.toThrow();
	});

	it.each([
		[{ key: 'sink_em', type: 'number', default: '6' }, 'default is not of the type'],
		[{ key: 'sink_em', type: 'number', default: 6, typeset: null }, 'typesetting default'],
		[{ key: 'lines', type: 'integer', default: 2.5 }, 'default is not of the type'],
		[{ key: 'lines', type: 'unsigned', default: -1 }, 'default is not of the type'],
		[{ key: 'lines', type: 'integer', default: 2, values: [2, 3.5] }, 'offered value 3.5'],
		[{ key: 'id', type: 'image', default: 0 }, 'default is not of the type'],
		[{ key: 'a', type: 'float', default: 1 }, 'unknown type'],
		[{ key: 'a', type: 'string', default: 'left', values: 'aligns' }, 'unknown value list'],
		[{ key: 'Sink', type: 'number', default: 1 }, 'snake_case'],
		[{ key: 'a', type: 'bool' }, 'no default'],
		// Every number is held to bounds before the typesetting writes it, and starts inside them.
		[{ key: 'size_pt', type: 'number', default: 11 }, 'needs bounds'],
		[{ key: 'size_pt', type: 'number', default: 11, range: { min: 0 } }, 'needs bounds'],
		[{ key: 'size_pt', type: 'number', default: 11, limits: { min: 4 } }, 'limits need'],
		[{ key: 'size_pt', type: 'number', default: 11, limits: { min: 72, max: 4 } }, 'limits need'],
		[
			{ key: 'size_pt', type: 'number', default: 80, limits: { min: 4, max: 72 } },
			'outside the bounds'
		],
		[
			{ key: 'size_pt', type: 'number', default: 11, typeset: 2, range: { min: 4, max: 72 } },
			'outside the bounds'
		],
		[
			{ key: 'lines', type: 'integer', default: 2, limits: { min: 3, max: 5 } },
			'outside the bounds'
		]
	])('refuses %j', (entry, problem) => {
		expect(() => checkCatalogue(catalogue([entry]))).toThrow(problem);
	});

	it('refuses a key declared twice', () => {
		const entry = { key: 'a', type: 'bool', default: true };
		expect(() => checkCatalogue(catalogue([entry, entry]))).toThrow('c.a: declared twice');
	});

	it('refuses a group whose prefixes do not hold the same fields with one type', () => {
		const groups = { record: 'R', prefixes: ['h2', 'h3'], fields: ['size_pt'] };
		const bounds = { limits: { min: 2, max: 200 } };
		const h2 = { key: 'h2_size_pt', type: 'number', default: 16, ...bounds };
		expect(() => checkCatalogue(catalogue([h2], groups))).toThrow('c.size_pt');
		const h3 = { key: 'h3_size_pt', type: 'string', default: '13' };
		expect(() => checkCatalogue(catalogue([h2, h3], groups))).toThrow('c.size_pt');
		expect(() =>
			checkCatalogue(catalogue([h2, { ...h3, type: 'number', default: 13, ...bounds }], groups))
		).not.toThrow();
	});
});
