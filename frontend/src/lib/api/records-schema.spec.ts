import { describe, expect, it } from 'vitest';
import {
	checkSchema,
	cppToJson,
	loadSchema,
	parseType,
	tsRecords
} from '../../../../scripts/bridge/records.mjs';

describe('the records schema', () => {
	it('parses nested field types', () => {
		expect(parseType('?integer[]')).toEqual({
			kind: 'optional',
			of: { kind: 'list', of: { kind: 'scalar', name: 'integer' } }
		});
		expect(parseType('(string, {unsigned}, Book)[]')).toEqual({
			kind: 'list',
			of: {
				kind: 'row',
				items: [
					{ kind: 'scalar', name: 'string' },
					{ kind: 'map', of: { kind: 'scalar', name: 'unsigned' } },
					{ kind: 'record', name: 'Book' }
				]
			}
		});
		expect(() => parseType('int')).toThrow('unknown record field type int');
	});

	it.each([
		['a field names an undeclared record', { A: { fields: [['b', 'B[]']] } }, 'A.b: no record B'],
		['an alias names an undeclared record', { A: { alias: 'B' } }, 'A: no record B'],
		[
			'a field comes twice',
			{
				A: {
					fields: [
						['b', 'string'],
						['b', 'integer']
					]
				}
			},
			'A: field b twice'
		],
		[
			'a generated to_json has no struct',
			{ A: { to_json: 'generated', fields: [['b', 'string']] } },
			'A: to_json without a C++ struct'
		],
		[
			'a kept to_json gives no reason',
			{ A: { cpp: 'x::A', header: 'x.hpp', to_json: 'kept', fields: [['b', 'string']] } },
			'A: kept without a reason'
		]
	])('is refused when %s', (_, records, message) => {
		expect(() => checkSchema({ records })).toThrow(message);
	});

	it('writes TypeScript for objects, rows, aliases and nullable fields', () => {
		const text = tsRecords({
			records: {
				Note: {
					doc: 'A note.',
					fields: [
						['id', 'integer'],
						['chapter_id', '?integer'],
						['tags', '(integer, ?string)[]'],
						['pages', '{unsigned}'],
						['content', 'bytes']
					]
				},
				Pair: {
					row: true,
					fields: [
						['marker_id', 'integer'],
						['active', 'boolean']
					]
				},
				Other: { alias: 'Note' }
			}
		});
		expect(text).toContain(
			[
				'/** A note. */',
				'export interface Note {',
				'\tid: number;',
				'\tchapter_id: number | null;',
				'\ttags: [number, string | null][];',
				'\tpages: Record<string, number>;',
				'\tcontent: number[] | Uint8Array;',
				'}',
				'export type Pair = [marker_id: number, active: boolean];',
				'export type Other = Note;'
			].join('\n')
		);
	});

	it('writes C++ that answers the fields in order, by member, with nulls and bytes', () => {
		const text = cppToJson({
			records: {
				Item: {
					cpp: 'db::Item',
					header: 'db/item.hpp',
					to_json: 'generated',
					fields: [
						['id', 'integer'],
						['wordCount', 'unsigned', 'word_count'],
						['parent', '?integer'],
						['data', 'bytes'],
						['children', 'Item[]']
					]
				},
				Ref: {
					cpp: 'db::Ref',
					header: 'db/item.hpp',
					to_json: 'generated',
					row: true,
					fields: [
						['a', 'integer'],
						['b', 'string']
					]
				}
			}
		});
		expect(text).toContain('#include "db/item.hpp"');
		expect(text).toContain(
			'json db::to_json(const db::Item& r) { return json{{"id", r.id}, {"wordCount", r.word_count}, ' +
				'{"parent", r.parent ? json(*r.parent) : json(nullptr)}, {"data", bytes_value(r.data)}, ' +
				'{"children", list_json(r.children)}}; }'
		);
		expect(text).toContain(
			'json db::to_json(const db::Ref& r) { return json::array({r.a, r.b}); }'
		);
		expect(() =>
			cppToJson({
				records: {
					Item: { cpp: 'db::Item', header: 'h', to_json: 'generated', fields: [['a', '?bytes']] }
				}
			})
		).toThrow('Item.a: no generated C++ for a field of this type');
	});

	it("writes a module's definitions only for the records declared in its folder", () => {
		const record = (cpp: string, header: string) => ({
			cpp,
			header,
			to_json: 'generated',
			fields: [['id', 'integer']]
		});
		const schema = {
			records: {
				Item: record('db::Item', 'db/item.hpp'),
				Group: record('analysis::Group', 'analysis/analysis.hpp'),
				Dbx: record('dbx::Row', 'dbx/row.hpp')
			}
		};
		const db = cppToJson(schema, 'db');
		expect(db).toContain('#include "db/item.hpp"');
		expect(db).toContain('json db::to_json(const db::Item& r)');
		expect(db).not.toContain('analysis');
		expect(db).not.toContain('dbx');
		expect(cppToJson(schema)).toContain('json analysis::to_json(const analysis::Group& r)');
	});

	it('declares every record the command table names', () => {
		expect(() => loadSchema()).not.toThrow();
	});
});
