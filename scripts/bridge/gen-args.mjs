#!/usr/bin/env node
// Writes the C++ header of typed argument records from the command table: one struct per command
// in namespace tlw::args, named in PascalCase (add_alias -> AddAlias), with one field per argument
// key in snake_case (entityId -> entity_id), in table order. The dispatcher decodes and checks the
// arguments as before; the record's `from` then takes the decoded values over, so a command body
// reads `a.entity_id` and a misspelt key fails the build.
//
// An argument entry is [key, type] or [key, type, default]. Every optional argument ("?type")
// declares its default: null keeps the field optional ("none" when the page leaves it out or sends
// null); any other value makes the field plain, holding that value in those cases. A default on a
// required argument is the page's alone: the command functions of the front end fill it in when the
// caller leaves the parameter out, and the back end still requires the key.
//
// Usage: node scripts/bridge/gen-args.mjs TABLE.json OUT.hpp
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const SCALARS = {
	integer: 'std::int64_t',
	unsigned: 'std::uint64_t',
	number: 'double',
	boolean: 'bool',
	string: 'std::string',
	bytes: 'std::vector<std::uint8_t>',
	'integer[]': 'std::vector<std::int64_t>',
	'string[]': 'std::vector<std::string>',
	json: 'tlw::json'
};

export function pascal(name) {
	return name.replace(/(^|_)([a-z0-9])/g, (_, __, c) => c.toUpperCase());
}

export function snake(key) {
	return key.replace(/[A-Z]/g, (c) => `_${c.toLowerCase()}`);
}

/** The C++ type of a table type without its "?": scalars, rows as tuples, records as their JSON. */
export function cppType(t) {
	if (t in SCALARS) return SCALARS[t];
	const rows = /^rows\((.*)\)$/.exec(t);
	if (rows) {
		const parts = rows[1].split(',').map((p) => cppType(p.trim()));
		return `std::vector<std::tuple<${parts.join(', ')}>>`;
	}
	// A record argument arrives as the canonical object its decoder made.
	if (/^[A-Z]\w*$/.test(t)) return 'tlw::json';
	throw new Error(`unknown argument type ${t}`);
}

/** Whether a default value fits the type it is declared for (null fits only an optional one). */
function defaultFits(type, value) {
	const optional = type.startsWith('?');
	const t = optional ? type.slice(1) : type;
	if (value === null) return optional;
	switch (t) {
		case 'integer':
			return Number.isSafeInteger(value);
		case 'unsigned':
			return Number.isSafeInteger(value) && value >= 0;
		case 'number':
			return typeof value === 'number';
		case 'boolean':
			return typeof value === 'boolean';
		case 'string':
			return typeof value === 'string';
		default:
			return false;
	}
}

/** The record's own members, which no field may be named after. */
const RESERVED = new Set(['command', 'from']);

function cppLiteral(value) {
	if (typeof value === 'string') return JSON.stringify(value);
	if (typeof value === 'boolean') return value ? 'true' : 'false';
	return String(value);
}

/** Problems of the table's argument entries: a missing or ill-typed default, a malformed entry. */
export function checkArgs(table) {
	const problems = [];
	for (const cmd of table.commands) {
		for (const arg of cmd.args) {
			const [key, type] = arg;
			const where = `${cmd.name}: ${key}`;
			if (arg.length < 2 || arg.length > 3 || typeof key !== 'string' || typeof type !== 'string') {
				problems.push(`${where}: an argument is [key, type] or [key, type, default]`);
				continue;
			}
			if (RESERVED.has(snake(key))) {
				problems.push(`${where}: the field ${snake(key)} would hide the record's own member`);
			} else if (type.startsWith('?') && arg.length < 3) {
				problems.push(`${where}: an optional argument declares its default (null for none)`);
			} else if (arg.length === 3 && !defaultFits(type, arg[2])) {
				problems.push(`${where}: the default ${JSON.stringify(arg[2])} does not fit ${type}`);
			}
		}
	}
	return problems;
}

function record(cmd) {
	const name = pascal(cmd.name);
	const fields = [];
	const takes = [];
	cmd.args.forEach((arg, i) => {
		const [key, type] = arg;
		const optional = type.startsWith('?');
		const base = cppType(optional ? type.slice(1) : type);
		const field = snake(key);
		if (optional && arg[2] !== null) {
			fields.push(`    ${base} ${field} = ${cppLiteral(arg[2])};`);
			takes.push(`    a.${field} = take_or<${base}>(v[${i}], ${cppLiteral(arg[2])});`);
		} else if (optional) {
			fields.push(`    std::optional<${base}> ${field};`);
			takes.push(`    a.${field} = take<std::optional<${base}>>(v[${i}]);`);
		} else {
			fields.push(`    ${base} ${field}{};`);
			takes.push(`    a.${field} = take<${base}>(v[${i}]);`);
		}
	});
	// Qualified: an argument may be called `json` itself.
	const param = cmd.args.length ? 'std::vector<tlw::json>& v' : 'std::vector<tlw::json>&';
	return [
		`/// \`${cmd.name}\``,
		`struct ${name} {`,
		`    static constexpr std::string_view command = "${cmd.name}";`,
		...fields,
		`    static ${name} from(${param});`,
		'};',
		`inline ${name} ${name}::from(${param}) {`,
		`    ${name} a;`,
		...takes,
		'    return a;',
		'}',
		''
	].join('\n');
}

export function generate(table) {
	const problems = checkArgs(table);
	if (problems.length) throw new Error(`command table:\n  ${problems.join('\n  ')}`);
	const cmds = [...table.commands].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
	return [
		'// generated from src/lib/command_table.json by scripts/bridge/gen-args.mjs at build time; do not edit',
		'#pragma once',
		'#include <cstdint>',
		'#include <optional>',
		'#include <string>',
		'#include <string_view>',
		'#include <tuple>',
		'#include <vector>',
		'',
		'#include "lib/arg_values.hpp"',
		'',
		'namespace tlw::args {',
		'',
		...cmds.map(record),
		'}  // namespace tlw::args',
		''
	].join('\n');
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
	const [tablePath, outPath] = process.argv.slice(2);
	if (!tablePath || !outPath) {
		console.error('usage: gen-args.mjs TABLE.json OUT.hpp');
		process.exit(2);
	}
	let text;
	try {
		text = generate(JSON.parse(readFileSync(tablePath, 'utf8')));
	} catch (e) {
		console.error(`gen-args: ${e.message}`);
		process.exit(1);
	}
	mkdirSync(dirname(outPath), { recursive: true });
	writeFileSync(outPath, text);
}
