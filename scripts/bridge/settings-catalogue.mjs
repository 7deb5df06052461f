// Reads and checks the format-settings catalogue (src/format/settings_catalogue.json), the one
// declaration of every settings category's keys. Both generators build on it: gen-settings.mjs
// (the typesetting's C++ records) and frontend/scripts/gen-settings.mjs (the editors' catalogue).
// A catalogue line that the generated code could not honour fails here, with the key named.
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const CATALOGUE_PATH = join(
	dirname(fileURLToPath(import.meta.url)),
	'..',
	'..',
	'src',
	'format',
	'settings_catalogue.json'
);

const TYPES = new Set(['bool', 'number', 'integer', 'unsigned', 'string', 'image', 'slots']);

function fail(where, message) {
	throw new Error(`settings catalogue: ${where}: ${message}`);
}

/** True when `value` is a value of the catalogue type `type`. */
export function fitsType(type, value) {
	switch (type) {
		case 'bool':
			return typeof value === 'boolean';
		case 'number':
			return typeof value === 'number' && Number.isFinite(value);
		case 'integer':
			return Number.isInteger(value);
		case 'unsigned':
			return Number.isInteger(value) && value >= 0;
		case 'string':
			return typeof value === 'string';
		case 'image':
		case 'slots':
			return value === null;
		default:
			return false;
	}
}

function checkKey(where, entry, lists) {
	if (typeof entry.key !== 'string' || !/^[a-z][a-z0-9_]*$/.test(entry.key)) {
		fail(where, `key ${JSON.stringify(entry.key)} is not a snake_case name`);
	}
	where = `${where}.${entry.key}`;
	if (!TYPES.has(entry.type)) fail(where, `unknown type ${JSON.stringify(entry.type)}`);
	if (!('default' in entry)) fail(where, 'no default');
	if (!fitsType(entry.type, entry.default)) fail(where, 'the default is not of the type');
	if ('typeset' in entry && !fitsType(entry.type, entry.typeset)) {
		fail(where, 'the typesetting default is not of the type');
	}
	if ('limits' in entry && !fullBounds(entry.limits)) fail(where, 'limits need a finite min and max, min first');
	const bounds = typesetBounds(entry);
	if (entry.type === 'number' && !bounds) {
		fail(where, 'a number needs bounds for the typesetting: limits, or a range with min and max');
	}
	if (bounds) {
		for (const value of [entry.default, typesetDefault(entry)]) {
			if (typeof value !== 'number' || value < bounds.min || value > bounds.max) {
				fail(where, `the default ${JSON.stringify(value)} lies outside the bounds`);
			}
		}
	}
	if (typeof entry.values === 'string' && !lists[entry.values]) {
		fail(where, `unknown value list ${entry.values}`);
	}
	for (const choice of resolveValues(entry, lists) ?? []) {
		if (!fitsType(entry.type === 'image' ? 'integer' : entry.type, choice.value)) {
			fail(where, `the offered value ${JSON.stringify(choice.value)} is not of the type`);
		}
	}
}

const fullBounds = (b) =>
	b !== null &&
	typeof b === 'object' &&
	Number.isFinite(b.min) &&
	Number.isFinite(b.max) &&
	b.min <= b.max;

/** The typesetting's default of a key: its own where it has one, else the editors'. */
export const typesetDefault = (entry) => ('typeset' in entry ? entry.typeset : entry.default);

/**
 * The bounds the typesetting clamps a number (or an integer) key into: its limits, else its range
 * when that gives both ends, else null.
 */
export function typesetBounds(entry) {
	if (entry.type !== 'number' && entry.type !== 'integer') return null;
	if (entry.limits !== undefined) return { min: entry.limits.min, max: entry.limits.max };
	if (entry.range && fullBounds(entry.range)) return { min: entry.range.min, max: entry.range.max };
	return null;
}

/** The offered values of a key as choices ({ value, label, hint?, preview? }), or null. */
export function resolveValues(entry, lists) {
	if (entry.values === undefined) return null;
	const values = typeof entry.values === 'string' ? lists[entry.values] : entry.values;
	return values.map((v) =>
		v !== null && typeof v === 'object' ? v : { value: v, label: `${v} ${entry.unit ?? ''}`.trim() }
	);
}

/** Splits a key of a grouped category into its group prefix and field, or null. */
export function groupOf(category, key) {
	const g = category.groups;
	if (!g) return null;
	for (const prefix of g.prefixes) {
		const field = key.startsWith(`${prefix}_`) ? key.slice(prefix.length + 1) : null;
		if (field && g.fields.includes(field)) return { prefix, field };
	}
	return null;
}

/** The catalogue at `path`, checked. */
export function loadCatalogue(path = CATALOGUE_PATH) {
	return checkCatalogue(JSON.parse(readFileSync(path, 'utf8')));
}

/** The catalogue itself when every line holds; otherwise throws, naming the first fault. */
export function checkCatalogue(catalogue) {
	const lists = catalogue.lists ?? {};
	const names = new Set();
	for (const category of catalogue.categories) {
		if (names.has(category.name)) fail(category.name, 'declared twice');
		names.add(category.name);
		const keys = new Set();
		for (const entry of category.keys) {
			checkKey(category.name, entry, lists);
			if (keys.has(entry.key)) fail(`${category.name}.${entry.key}`, 'declared twice');
			keys.add(entry.key);
		}
		const g = category.groups;
		if (g) {
			// Every group holds every field, each with one type, so that one record serves them all.
			for (const field of g.fields) {
				const types = g.prefixes.map(
					(p) => category.keys.find((e) => e.key === `${p}_${field}`)?.type
				);
				if (types.some((t) => t === undefined || t !== types[0])) {
					fail(`${category.name}.${field}`, 'missing or of another type in one of the groups');
				}
			}
		}
	}
	const slotKeys = new Set();
	for (const entry of catalogue.slot.keys) {
		checkKey('slot', entry, lists);
		if (slotKeys.has(entry.key)) fail(`slot.${entry.key}`, 'declared twice');
		slotKeys.add(entry.key);
	}
	return catalogue;
}
