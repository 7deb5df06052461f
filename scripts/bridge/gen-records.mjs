#!/usr/bin/env node
// Writes the C++ made from the records schema (src/lib/records.json): the generated `to_json`
// definitions and the test of every record's fields. The build calls it; the output stays in the
// build folder.
//
// Usage: node scripts/bridge/gen-records.mjs --cpp OUT.cpp [MODULE] | --test OUT.cpp
// (with MODULE, only the definitions of the records declared in src/MODULE/)
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname } from 'node:path';
import { cppShapeTest, cppToJson, loadSchema } from './records.mjs';

const [flag, out, module] = process.argv.slice(2);
const make = { '--cpp': cppToJson, '--test': cppShapeTest }[flag];
if (!make || !out) {
	console.error('usage: gen-records.mjs --cpp OUT.cpp [MODULE] | --test OUT.cpp');
	process.exit(2);
}
try {
	const text = make(loadSchema(), module);
	mkdirSync(dirname(out), { recursive: true });
	writeFileSync(out, text);
} catch (e) {
	console.error(`gen-records: ${e.message}`);
	process.exit(1);
}
