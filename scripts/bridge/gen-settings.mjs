#!/usr/bin/env node
// Writes the typesetting's typed settings records from the format-settings catalogue: one plain
// record per category with every key as a typed field that starts at the typesetting's default,
// and a reader per category that takes each key from the stored object when it holds a value of
// the key's kind (settings_map.hpp's rules) and keeps the default otherwise, then holds a number
// (and a bounded integer) to the key's bounds. Run by CMake.
//
// Usage: node scripts/bridge/gen-settings.mjs OUTDIR   (writes OUTDIR/settings_catalogue.{hpp,cpp})
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { groupOf, loadCatalogue, typesetBounds, typesetDefault } from './settings-catalogue.mjs';

const CXX_TYPES = {
	bool: 'bool',
	number: 'double',
	integer: 'std::int64_t',
	unsigned: 'std::uint64_t',
	string: 'std::string',
	image: 'std::optional<std::int64_t>',
	slots: 'json'
};

const READERS = {
	bool: 'flag_or',
	number: 'number_or',
	integer: 'integer_or',
	unsigned: 'unsigned_or',
	string: 'text_or'
};

const pascal = (name) => name.replace(/(^|_)([a-z])/g, (_, __, c) => c.toUpperCase());

function literal(type, value) {
	if (value === null) return type === 'slots' ? 'nullptr' : 'std::nullopt';
	if (type === 'string') return JSON.stringify(value);
	if (type === 'number') return Number.isInteger(value) ? `${value}.0` : String(value);
	if (type === 'unsigned') return `${value}u`;
	return String(value);
}

function fieldDecl(entry, name) {
	return `    ${CXX_TYPES[entry.type]} ${name} = ${literal(entry.type, typesetDefault(entry))};`;
}

/** The statement that reads one key into `target`. */
function readStatement(entry, target) {
	const key = JSON.stringify(entry.key);
	if (entry.type === 'image') return `    ${target} = get_integer(m, ${key});`;
	if (entry.type === 'slots') return `    ${target} = member_or_null(m, ${key});`;
	const fallback = entry.profile ? `profile.${entry.profile}` : target;
	const read = `${READERS[entry.type]}(m, ${key}, ${fallback})`;
	const bounds = typesetBounds(entry);
	if (!bounds) return `    ${target} = ${read};`;
	// Held to the key's bounds, so that no stored value gives the engine a size it cannot lay out.
	const min = literal(entry.type, bounds.min);
	const max = literal(entry.type, bounds.max);
	if (entry.type === 'integer') return `    ${target} = std::clamp<std::int64_t>(${read}, ${min}, ${max});`;
	return `    ${target} = clamp_setting(${read}, ${min}, ${max}, ${literal(entry.type, typesetDefault(entry))});`;
}

function categoryCode(category) {
	const record = `${pascal(category.name)}Settings`;
	const usesProfile = category.keys.some((e) => e.profile);
	const params = `const SettingsMap& m${usesProfile ? ', const db::FormatProfile& profile' : ''}`;
	const decl = [];
	const reads = [];
	const groupInits = new Map();
	for (const entry of category.keys) {
		const g = groupOf(category, entry.key);
		if (g) {
			if (!groupInits.has(g.prefix)) {
				groupInits.set(g.prefix, []);
				decl.push({ group: g.prefix });
			}
			groupInits
				.get(g.prefix)
				.push({ field: g.field, value: literal(entry.type, typesetDefault(entry)) });
			reads.push(readStatement(entry, `s.${g.prefix}.${g.field}`));
		} else {
			decl.push({ entry });
			reads.push(readStatement(entry, `s.${entry.key}`));
		}
	}
	const fields = decl.map((d) => {
		if (d.entry) return fieldDecl(d.entry, d.entry.key);
		// Designated in the record's field order, which is the group's field list.
		const inits = category.groups.fields
			.map((f) => groupInits.get(d.group).find((i) => i.field === f))
			.map((i) => `.${i.field} = ${i.value}`);
		return `    ${category.groups.record} ${d.group}{${inits.join(', ')}};`;
	});
	const header =
		`/// \`${category.column}\`.\nstruct ${record} {\n${fields.join('\n')}\n};\n` +
		`${record} read_${category.name}_settings(${params});\n`;
	const source =
		`${record} read_${category.name}_settings(${params}) {\n    ${record} s;\n` +
		`${reads.join('\n')}\n    return s;\n}\n`;
	return { header, source, usesProfile };
}

function groupRecord(category) {
	const g = category.groups;
	const fields = g.fields.map((field) => {
		const entry = category.keys.find((e) => e.key === `${g.prefixes[0]}_${field}`);
		const zero = { bool: 'false', number: '0', string: '{}' }[entry.type] ?? '{}';
		return `    ${CXX_TYPES[entry.type]} ${field} = ${zero};`;
	});
	return `/// The keys that share one of the prefixes ${g.prefixes.map((p) => `"${p}_"`).join(', ')}.\nstruct ${g.record} {\n${fields.join('\n')}\n};\n`;
}

function generate(catalogue) {
	const slot = {
		name: 'slot',
		column: 'a header and footer slot record',
		keys: catalogue.slot.keys
	};
	const parts = [...catalogue.categories, slot].map((c) => ({ c, ...categoryCode(c) }));
	const groups = catalogue.categories.filter((c) => c.groups).map(groupRecord);
	const names = catalogue.slot.names.map((n) => `"${n}"`).join(', ');
	const members = catalogue.categories
		.map((c) => `    ${pascal(c.name)}Settings ${c.name};`)
		.join('\n');
	const header = `#pragma once
// Generated by scripts/bridge/gen-settings.mjs from src/format/settings_catalogue.json; do not edit.
// The settings categories of a format profile as typed records, each field at the typesetting's
// default until a stored value of its kind replaces it; numbers held to their keys' bounds.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/settings_map.hpp"

namespace tlw::db {
struct FormatProfile;
}  // namespace tlw::db

namespace tlw::format {

/// The twelve header and footer slots, in their order.
inline constexpr std::array<std::string_view, ${catalogue.slot.names.length}> kSlotNames = {${names}};

${groups.join('\n')}
${parts.map((p) => p.header).join('\n')}
/// Every category of a profile, each read once from its column (a value too large to read is
/// logged with its column and key, and takes its key's default).
struct ProfileSettings {
${members}
};
ProfileSettings read_profile_settings(const db::FormatProfile& profile);

}  // namespace tlw::format
`;
	const reads = catalogue.categories
		.map((c) => {
			const p = parts.find((x) => x.c === c);
			const read = `read_category_column(profile.${c.column}, "${c.column}")`;
			return `    s.${c.name} = read_${c.name}_settings(${read}${p.usesProfile ? ', profile' : ''});`;
		})
		.join('\n');
	const source = `// Generated by scripts/bridge/gen-settings.mjs from src/format/settings_catalogue.json; do not edit.
#include "format/settings_catalogue.hpp"

#include <algorithm>

#include "db/format_profiles.hpp"

namespace tlw::format {

namespace {

// A member of any kind, or null when the object has none.
json member_or_null(const SettingsMap& m, std::string_view key) {
    if (!m.is_object()) return nullptr;
    auto it = m.find(key);
    return it == m.end() ? json(nullptr) : *it;
}

}  // namespace

${parts.map((p) => p.source).join('\n')}
ProfileSettings read_profile_settings(const db::FormatProfile& profile) {
    ProfileSettings s;
${reads}
    return s;
}

}  // namespace tlw::format
`;
	return { header, source };
}

// Writes only what changed, so that an unchanged catalogue rebuilds nothing.
function writeIfChanged(path, text) {
	let old = null;
	try {
		old = readFileSync(path, 'utf8');
	} catch {
		// not written yet
	}
	if (old !== text) writeFileSync(path, text);
}

const outDir = process.argv[2];
if (!outDir) {
	console.error('usage: gen-settings.mjs OUTDIR');
	process.exit(2);
}
const { header, source } = generate(loadCatalogue());
mkdirSync(outDir, { recursive: true });
writeIfChanged(join(outDir, 'settings_catalogue.hpp'), header);
writeIfChanged(join(outDir, 'settings_catalogue.cpp'), source);
