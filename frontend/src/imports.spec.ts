// No module of the front end imports itself through others: a cycle makes the order in which
// modules start depend on which one is loaded first. Type-only imports count too, so that a shared
// type lives in a module both sides import.
import fs from 'node:fs';
import path from 'node:path';
import { describe, expect, it } from 'vitest';

const SRC = path.resolve(__dirname);
const LIB = path.join(SRC, 'lib');
const IMPORT = /^\s*(?:import|export)\s+(?:type\s+)?(?:[^'";]*?\sfrom\s+)?['"]([^'"]+)['"]/gm;

function sources(dir: string, out: string[] = []): string[] {
	for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
		const file = path.join(dir, entry.name);
		if (entry.isDirectory()) {
			sources(file, out);
		} else if (/\.(ts|svelte)$/.test(entry.name) && !entry.name.endsWith('.spec.ts')) {
			out.push(file);
		}
	}
	return out;
}

/** The source file an import names, or null for a package or a generated module. */
function resolveImport(from: string, named: string): string | null {
	let base: string;
	if (named === '$lib' || named.startsWith('$lib/')) {
		base = path.join(LIB, named.slice(5));
	} else if (named.startsWith('.')) {
		base = path.resolve(path.dirname(from), named);
	} else {
		return null;
	}
	const candidates = [base, `${base}.ts`, `${base}.svelte.ts`, path.join(base, 'index.ts')];
	return candidates.find((c) => fs.existsSync(c) && fs.statSync(c).isFile()) ?? null;
}

/** Every cycle found by a depth-first walk, each as the files along it. */
function cycles(graph: Map<string, string[]>): string[][] {
	const found: string[][] = [];
	const done = new Set<string>();
	const trail: string[] = [];
	const visit = (file: string) => {
		const at = trail.indexOf(file);
		if (at >= 0) {
			found.push([...trail.slice(at), file].map((f) => path.relative(SRC, f)));
			return;
		}
		if (done.has(file)) {
			return;
		}
		trail.push(file);
		for (const next of graph.get(file) ?? []) {
			visit(next);
		}
		trail.pop();
		done.add(file);
	};
	for (const file of graph.keys()) {
		visit(file);
	}
	return found;
}

describe('the import graph', () => {
	it('has no cycle', () => {
		const graph = new Map<string, string[]>();
		for (const file of sources(SRC)) {
			const text = fs.readFileSync(file, 'utf8');
			const deps = [...text.matchAll(IMPORT)].map((m) => resolveImport(file, m[1]));
			graph.set(
				file,
				deps.filter((d): d is string => d !== null)
			);
		}
		expect(cycles(graph)).toEqual([]);
	});
});
