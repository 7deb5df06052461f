// The records that cross the command boundary, read from src/lib/records.json, and the code made
// from them: the front end's TypeScript types, the back end's `to_json` functions for the records
// whose C++ struct maps field for field, and a GoogleTest case that every record with a C++ struct,
// generated or hand-written, answers exactly its declared fields in order.
//
// A record holds `fields`, each [key, type] or [key, type, member] where the C++ member's name (or
// path, as "book.title") differs from the key, in answer order. Besides the fields a record may
// have `doc` (the TypeScript comment), `cpp` and `header` (its C++ struct and where it is declared),
// `to_json` ("generated", or "kept" with `kept_because` for a hand-written one), `row` (answered as
// an array of its fields in order) or `alias` (another record's name; no fields of its own). A
// record without `cpp` is put together inside its command and declared for the front end only.
//
// Types: integer, unsigned, number, string, boolean, json (any value), bytes (a byte array the page
// receives as bytes), a record's name, T[] (a list), ?T (T or null), {T} (an object of T by text
// key) and (T, U, ...) (a row).
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const schemaPath = join(root, 'src', 'lib', 'records.json');

const SCALARS = new Set(['integer', 'unsigned', 'number', 'string', 'boolean', 'json', 'bytes']);

/** Splits a row's element list at its top-level commas. */
function splitTop(text) {
	const parts = [];
	let depth = 0;
	let start = 0;
	for (let i = 0; i < text.length; i++) {
		const c = text[i];
		if (c === '(' || c === '{') depth++;
		else if (c === ')' || c === '}') depth--;
		else if (c === ',' && depth === 0) {
			parts.push(text.slice(start, i).trim());
			start = i + 1;
		}
	}
	parts.push(text.slice(start).trim());
	return parts;
}

/** The parsed form of a type: {kind: 'scalar'|'record'|'optional'|'list'|'map'|'row', ...}. */
export function parseType(text) {
	const t = text.trim();
	if (t.startsWith('?')) return { kind: 'optional', of: parseType(t.slice(1)) };
	if (t.endsWith('[]')) return { kind: 'list', of: parseType(t.slice(0, -2)) };
	if (t.startsWith('{') && t.endsWith('}')) return { kind: 'map', of: parseType(t.slice(1, -1)) };
	if (t.startsWith('(') && t.endsWith(')')) return { kind: 'row', items: splitTop(t.slice(1, -1)).map(parseType) };
	if (SCALARS.has(t)) return { kind: 'scalar', name: t };
	if (/^[A-Z]\w*$/.test(t)) return { kind: 'record', name: t };
	throw new Error(`unknown record field type ${text}`);
}

/** Reads the schema and checks that every record a field names is declared. */
export function loadSchema(path = schemaPath) {
	const schema = JSON.parse(readFileSync(path, 'utf8'));
	checkSchema(schema);
	return schema;
}

export function checkSchema(schema) {
	const records = schema.records;
	const visit = (where, type) => {
		if (type.kind === 'record' && !(type.name in records)) throw new Error(`${where}: no record ${type.name}`);
		if (type.of) visit(where, type.of);
		for (const item of type.items ?? []) visit(where, item);
	};
	for (const [name, rec] of Object.entries(records)) {
		if (rec.alias) {
			if (!(rec.alias in records)) throw new Error(`${name}: no record ${rec.alias}`);
			continue;
		}
		if (!Array.isArray(rec.fields) || rec.fields.length === 0) throw new Error(`${name}: no fields`);
		const keys = new Set();
		for (const [key, type] of rec.fields) {
			if (keys.has(key)) throw new Error(`${name}: field ${key} twice`);
			keys.add(key);
			visit(`${name}.${key}`, parseType(type));
		}
		if (rec.to_json && !rec.cpp) throw new Error(`${name}: to_json without a C++ struct`);
		if (rec.to_json && !['generated', 'kept'].includes(rec.to_json)) throw new Error(`${name}: to_json ${rec.to_json}`);
		if (rec.to_json === 'kept' && !rec.kept_because) throw new Error(`${name}: kept without a reason`);
	}
}

// --- TypeScript -----------------------------------------------------------------------------------

function tsOf(type) {
	switch (type.kind) {
		case 'optional':
			return `${tsOf(type.of)} | null`;
		case 'list': {
			const inner = tsOf(type.of);
			return /^[\w.]+(\[\])*$/.test(inner) || inner.startsWith('[') ? `${inner}[]` : `(${inner})[]`;
		}
		case 'map':
			return `Record<string, ${tsOf(type.of)}>`;
		case 'row':
			return `[${type.items.map(tsOf).join(', ')}]`;
		case 'record':
			return type.name;
		default:
			return {
				integer: 'number',
				unsigned: 'number',
				number: 'number',
				string: 'string',
				boolean: 'boolean',
				json: 'unknown',
				// A byte answer arrives as bytes through the bridge and as a list of numbers elsewhere.
				bytes: 'number[] | Uint8Array'
			}[type.name];
	}
}

/** The text of records.ts. */
export function tsRecords(schema) {
	const out = [
		'// generated from src/lib/records.json — edit the schema, then run `npm run gen`',
		'// Records that cross the command boundary, field for field as the back end answers them.',
		''
	];
	for (const [name, rec] of Object.entries(schema.records)) {
		if (rec.doc) out.push(`/** ${rec.doc} */`);
		if (rec.alias) {
			out.push(`export type ${name} = ${rec.alias};`);
		} else if (rec.row) {
			const items = rec.fields.map(([key, type]) => `${key}: ${tsOf(parseType(type))}`);
			out.push(`export type ${name} = [${items.join(', ')}];`);
		} else {
			out.push(`export interface ${name} {`);
			for (const [key, type] of rec.fields) out.push(`\t${key}: ${tsOf(parseType(type))};`);
			out.push('}');
		}
	}
	return `${out.join('\n')}\n`;
}

// --- C++ ------------------------------------------------------------------------------------------

const GENERATED_NOTE = '// generated from src/lib/records.json by scripts/bridge/gen-records.mjs — do not edit';

function headersOf(schema, filter) {
	const headers = new Set();
	for (const rec of Object.values(schema.records)) if (rec.cpp && filter(rec)) headers.add(rec.header);
	return [...headers].sort().map((h) => `#include "${h}"`);
}

/** The C++ expression of one field's JSON value, `v` being the field's member. */
function cppValue(schema, type, v) {
	switch (type.kind) {
		case 'scalar':
			return type.name === 'bytes' ? `bytes_value(${v})` : v;
		case 'record':
			return `to_json(${v})`;
		case 'optional':
			if (type.of.kind === 'record') return `${v} ? to_json(*${v}) : json(nullptr)`;
			if (type.of.kind === 'scalar' && type.of.name !== 'bytes') return `${v} ? json(*${v}) : json(nullptr)`;
			break;
		case 'list':
			if (type.of.kind === 'record') return `list_json(${v})`;
			if (type.of.kind !== 'optional' && !hasBytesOrRecord(type.of)) return v;
			break;
		case 'map':
			if (!hasBytesOrRecord(type.of)) return v;
			break;
		default:
			break;
	}
	throw new Error(`no generated C++ for a field of this type`);
}

function hasBytesOrRecord(type) {
	if (type.kind === 'record' || (type.kind === 'scalar' && type.name === 'bytes')) return true;
	return [type.of, ...(type.items ?? [])].some((t) => t && hasBytesOrRecord(t));
}

/**
 * The text of the generated `to_json` definitions: of every record, or with `module` of those whose
 * header is in src/<module>/, so that each module holds the definitions of its own records.
 */
export function cppToJson(schema, module) {
	const ours = (r) => r.to_json === 'generated' && (!module || r.header.startsWith(`${module}/`));
	const out = [
		GENERATED_NOTE,
		'// Each function is declared beside its struct; these are their definitions.',
		...headersOf(schema, ours),
		'',
		'namespace tlw {',
		'namespace {',
		'',
		'template <class T>',
		'json list_json(const std::vector<T>& items) {',
		'    json out = json::array();',
		'    for (const auto& item : items) out.push_back(to_json(item));',
		'    return out;',
		'}',
		'',
		'}  // namespace',
		''
	];
	for (const [name, rec] of Object.entries(schema.records)) {
		if (!ours(rec)) continue;
		const values = rec.fields.map(([key, type, member]) => {
			try {
				return [key, cppValue(schema, parseType(type), `r.${member ?? key}`)];
			} catch (e) {
				throw new Error(`${name}.${key}: ${e.message}`);
			}
		});
		const body = rec.row
			? `json::array({${values.map(([, v]) => v).join(', ')}})`
			: `json{${values.map(([k, v]) => `{"${k}", ${v}}`).join(', ')}}`;
		out.push(`json ${rec.cpp.replace(/::\w+$/, '')}::to_json(const ${rec.cpp}& r) { return ${body}; }`, '');
	}
	out.push('}  // namespace tlw', '');
	return out.join('\n');
}

/** What a field's value must be in a default-made record: [JSON kind, may be null]. */
function kindOf(schema, type) {
	if (type.kind === 'optional') return [kindOf(schema, type.of)[0], true];
	if (type.kind === 'list' || type.kind === 'row') return ['array', false];
	if (type.kind === 'map') return ['object', false];
	if (type.kind === 'record') {
		let rec = schema.records[type.name];
		while (rec.alias) rec = schema.records[rec.alias];
		return [rec.row ? 'array' : 'object', false];
	}
	return [type.name === 'json' ? 'any' : type.name, false];
}

/** The text of the GoogleTest case over every record with a C++ struct. */
export function cppShapeTest(schema) {
	const shapes = [];
	for (const [name, rec] of Object.entries(schema.records)) {
		if (!rec.cpp || !rec.to_json) continue;
		const fields = rec.fields.map(([key, type]) => {
			const [kind, nullable] = kindOf(schema, parseType(type));
			return `{"${key}", "${kind}", ${nullable}}`;
		});
		shapes.push(
			`        {"${name}", answer_of(${rec.cpp}{}), ${rec.row ? 'true' : 'false'},\n         {${fields.join(', ')}}},`
		);
	}
	return [
		GENERATED_NOTE,
		'// Every record with a C++ struct, made with its defaults, answers exactly the declared fields in',
		'// order and with the declared kinds: a hand-written `to_json` that drifts from the declaration',
		'// (a field added, dropped, renamed, moved or retyped) fails here.',
		'#include <gtest/gtest.h>',
		'',
		'#include <string>',
		'#include <utility>',
		'#include <vector>',
		'',
		'#include "base/json_io.hpp"',
		...headersOf(schema, (r) => Boolean(r.to_json)),
		'',
		'namespace tlw {',
		'namespace {',
		'',
		'// A record answered through its own `to_json`, or through the JSON library where that is how it',
		'// converts.',
		'template <class T>',
		'json answer_of(T value) {',
		'    if constexpr (requires { to_json(std::move(value)); }) {',
		'        return to_json(std::move(value));',
		'    } else {',
		'        return json(value);',
		'    }',
		'}',
		'',
		'struct Field {',
		'    const char* key;',
		'    std::string kind;',
		'    bool nullable;',
		'};',
		'',
		'struct Shape {',
		'    const char* record;',
		'    json answer;',
		'    bool row;',
		'    std::vector<Field> fields;',
		'};',
		'',
		'bool fits(const json& v, const Field& f) {',
		'    if (v.is_null()) return f.nullable;',
		'    if (f.kind == "any") return true;',
		'    if (f.kind == "integer") return v.is_number_integer() && !v.is_number_unsigned();',
		'    if (f.kind == "unsigned") return v.is_number_unsigned();',
		'    if (f.kind == "number") return v.is_number_float();',
		'    if (f.kind == "string") return v.is_string();',
		'    if (f.kind == "boolean") return v.is_boolean();',
		'    if (f.kind == "bytes") return is_byte_array(v);',
		'    if (f.kind == "array") return v.is_array();',
		'    return f.kind == "object" && v.is_object();',
		'}',
		'',
		'TEST(Records, AnswerTheDeclaredFieldsInOrder) {',
		'    const std::vector<Shape> shapes = {',
		...shapes,
		'    };',
		'    for (const Shape& s : shapes) {',
		'        SCOPED_TRACE(s.record);',
		'        std::vector<std::string> keys;',
		'        std::vector<json> values;',
		'        if (s.row) {',
		'            ASSERT_TRUE(s.answer.is_array());',
		'            for (const auto& v : s.answer) values.push_back(v);',
		'            for (const auto& f : s.fields) keys.push_back(f.key);',
		'        } else {',
		'            ASSERT_TRUE(s.answer.is_object());',
		'            for (const auto& [k, v] : s.answer.items()) {',
		'                keys.push_back(k);',
		'                values.push_back(v);',
		'            }',
		'        }',
		'        std::vector<std::string> declared;',
		'        for (const auto& f : s.fields) declared.push_back(f.key);',
		'        ASSERT_EQ(keys, declared);',
		'        ASSERT_EQ(values.size(), s.fields.size());',
		'        for (std::size_t i = 0; i < values.size(); ++i) {',
		'            EXPECT_TRUE(fits(values[i], s.fields[i])) << s.fields[i].key << " is " << values[i].type_name()',
		'                                                      << ", declared " << s.fields[i].kind;',
		'        }',
		'    }',
		'}',
		'',
		'}  // namespace',
		'}  // namespace tlw',
		''
	].join('\n');
}
