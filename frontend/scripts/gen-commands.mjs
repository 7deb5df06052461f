#!/usr/bin/env node
// Writes src/lib/api/commands.ts from the command table (src/lib/command_table.json at the
// repository root): one typed function per command, named in lower camel case, taking one
// parameter per argument key in table order. An argument entry with a third element, its default
// ([key, type, default]), gives the parameter that default when the caller leaves it out (a null
// that the caller passes is sent as null). Conversions the pages rely on live in
// src/lib/api/wrappers.ts, which builds on these functions. Writes src/lib/api/records.ts, the
// types of the records the commands answer and take, from the records schema beside the table
// (src/lib/records.json).
//
// Usage: node scripts/gen-commands.mjs [--check]   (--check fails when a file is out of date)
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { loadSchema, tsRecords } from '../../scripts/bridge/records.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const frontend = join(here, '..');
const tablePath = join(frontend, '..', 'src', 'lib', 'command_table.json');
const outPath = join(frontend, 'src', 'lib', 'api', 'commands.ts');
const recordsPath = join(frontend, 'src', 'lib', 'api', 'records.ts');

/** Commands the pages send through the bridge directly, or that no page sends. */
const WITHOUT_FUNCTION = new Set(['close_project', 'export_pdf', 'debug_spell_check']);
/** Commands whose function name is not the camel-case form of the command name. */
const RENAMED = {
	delete_project_file: 'deleteProject',
	list_chapter_versions: 'getChapterVersions'
};

export function camel(name) {
	return name.replace(/_([a-z0-9])/g, (_, c) => c.toUpperCase());
}

const SCALARS = {
	integer: 'number',
	unsigned: 'number',
	number: 'number',
	string: 'string',
	boolean: 'boolean',
	null: 'null',
	json: 'unknown'
};

/** TypeScript type of a table type; record names come from records.ts as R.Name. */
export function tsType(t, records) {
	if (t.startsWith('?')) return `${tsType(t.slice(1), records)} | null`;
	if (t.endsWith('?')) return `${tsType(t.slice(0, -1), records)} | null`;
	if (t.endsWith('[]')) {
		const inner = tsType(t.slice(0, -2), records);
		return /^[\w.]+$/.test(inner) || inner.startsWith('[') ? `${inner}[]` : `(${inner})[]`;
	}
	const rows = /^rows\((.*)\)$/.exec(t);
	if (rows) return `${tsType(`(${rows[1]})`, records)}[]`;
	const tuple = /^\((.*)\)$/.exec(t);
	if (tuple)
		return `[${tuple[1]
			.split(',')
			.map((p) => tsType(p.trim(), records))
			.join(', ')}]`;
	if (t === 'bytes') return 'ByteInput';
	if (t === 'raw') return 'unknown';
	if (t in SCALARS) return SCALARS[t];
	if (/^[A-Z]\w*$/.test(t)) {
		records.add(t);
		return `R.${t}`;
	}
	throw new Error(`unknown table type ${t}`);
}

function resultType(t, records) {
	// A byte answer arrives as the bridge delivers it (a Uint8Array) or as a list of numbers.
	if (t === 'bytes') return 'Uint8Array | number[]';
	return tsType(t, records);
}

export function generate(table) {
	const records = new Set();
	const fns = [];
	for (const cmd of [...table.commands].sort((a, b) => a.name.localeCompare(b.name))) {
		if (WITHOUT_FUNCTION.has(cmd.name)) continue;
		const fn = RENAMED[cmd.name] ?? camel(cmd.name);
		const args = cmd.args;
		const hasDefault = (arg) => arg.length > 2;
		// Parameters after the last required one may be left out; optional ones without a default
		// are sent as null.
		let lastRequired = -1;
		args.forEach((arg, i) => {
			if (!arg[1].startsWith('?') && !hasDefault(arg)) lastRequired = i;
		});
		const params = args.map((arg, i) => {
			const [key, t] = arg;
			if (hasDefault(arg)) return `${key}: ${tsType(t, records)} = ${JSON.stringify(arg[2])}`;
			const opt = t.startsWith('?');
			return `${key}${opt && i > lastRequired ? '?' : ''}: ${tsType(t, records)}${opt && i <= lastRequired ? ' | undefined' : ''}`;
		});
		const fields = args.map((arg) => {
			const [key, t] = arg;
			if (t === 'bytes') return `${key}: bytesArg(${key})`;
			if (t.startsWith('?') && !hasDefault(arg)) return `${key}: ${key} ?? null`;
			return key;
		});
		const ret = resultType(cmd.result, records);
		const call = fields.length
			? `callCommand<${ret}>('${cmd.name}', { ${fields.join(', ')} })`
			: `callCommand<${ret}>('${cmd.name}')`;
		fns.push(
			`/** \`${cmd.name}\` */\nexport function ${fn}(${params.join(', ')}): Promise<${ret}> {\n\treturn ${call};\n}\n`
		);
	}
	// Every command on the open project, with or without a function of its own.
	const scoped = table.commands
		.filter((c) => c.project)
		.map((c) => `'${c.name}'`)
		.sort();
	fns.push(`markProjectCommands([\n\t${scoped.join(',\n\t')}\n]);\n`);
	const header = [
		'// generated — edit the table (src/lib/command_table.json), then run `npm run gen`',
		'/* eslint-disable */',
		"import { callCommand, markProjectCommands } from './call';",
		"import { bytesArg, type ByteInput } from './bytes';",
		"import type * as R from './records';",
		''
	].join('\n');
	return { text: `${header}\n${fns.join('\n')}`, records: [...records].sort() };
}

/** Writes a generated file when its text changed; with --check, fails instead. */
function writeGenerated(path, text, label) {
	const old = existsSync(path) ? readFileSync(path, 'utf8') : null;
	if (old === text) return;
	if (process.argv.includes('--check')) {
		console.error(`gen-commands: ${label} is out of date`);
		process.exit(1);
	}
	writeFileSync(path, text);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
	const table = JSON.parse(readFileSync(tablePath, 'utf8'));
	let schema;
	try {
		schema = loadSchema();
	} catch (e) {
		console.error(`gen-commands: src/lib/records.json: ${e.message}`);
		process.exit(1);
	}
	const { text, records } = generate(table);
	const missing = records.filter((r) => !(r in schema.records));
	if (missing.length) {
		console.error(`gen-commands: src/lib/records.json lacks the records ${missing.join(', ')}`);
		process.exit(1);
	}
	writeGenerated(recordsPath, tsRecords(schema), 'src/lib/api/records.ts');
	writeGenerated(outPath, text, 'src/lib/api/commands.ts');
}
