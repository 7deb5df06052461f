#!/usr/bin/env node
// Prints what the entry document makes the web view load before the first paint: the scripts it
// preloads and imports and the style sheets it links, raw and compressed (gzip and brotli, best).
// Usage: node scripts/entry-size.mjs [build-dir]   (default: build)
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, gzipSync, constants } from 'node:zlib';

const dir = process.argv[2] ?? 'build';
const html = readFileSync(join(dir, 'index.html'), 'utf8');
const refs = new Set();
for (const m of html.matchAll(/<link href="([^"]+)" rel="(modulepreload|stylesheet)"/g))
	refs.add(m[1]);
for (const m of html.matchAll(/import\("([^"]+)"\)/g)) refs.add(m[1]);

const rows = [];
for (const ref of refs) {
	const bytes = readFileSync(join(dir, ref.replace(/^\.?\//, '')));
	rows.push({
		file: ref,
		raw: bytes.length,
		gzip: gzipSync(bytes, { level: 9 }).length,
		brotli: brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length
	});
}
const sum = (kind, key) =>
	rows.filter((r) => r.file.endsWith(kind)).reduce((n, r) => n + r[key], 0);
for (const r of rows)
	console.log(
		`${String(r.raw).padStart(9)} ${String(r.gzip).padStart(8)} ${String(r.brotli).padStart(8)}  ${r.file}`
	);
for (const kind of ['.js', '.css']) {
	console.log(
		`${kind.slice(1).toUpperCase().padEnd(4)} raw ${sum(kind, 'raw')} B, gzip ${sum(kind, 'gzip')} B, brotli ${sum(kind, 'brotli')} B`
	);
}
const total = (key) => rows.reduce((n, r) => n + r[key], 0);
console.log(
	`all  raw ${total('raw')} B, gzip ${total('gzip')} B, brotli ${total('brotli')} B (${rows.length} files)`
);
