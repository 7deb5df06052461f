// Reading the chapter-document fixtures that the fixture script writes with the real yjs and
// Tiptap packages, and the element tree it records beside each one.
import fs from 'node:fs';
import path from 'node:path';
import * as Y from 'yjs';

// Tests run from the front end's folder.
export const FIXTURES = path.resolve(process.cwd(), '../tests/fixtures/ydoc/out') + '/';

export interface Fixture {
	name: string;
	bytes: Uint8Array;
	text: string;
	tree: unknown[];
}

export function fixtureNames(): string[] {
	return JSON.parse(fs.readFileSync(FIXTURES + 'index.json', 'utf8')) as string[];
}

export function readFixture(name: string): Fixture {
	const bytes = new Uint8Array(fs.readFileSync(`${FIXTURES}${name}.bin`));
	const json = JSON.parse(fs.readFileSync(`${FIXTURES}${name}.json`, 'utf8')) as {
		text: string;
		tree: unknown[];
	};
	return { name, bytes, text: json.text, tree: json.tree };
}

export function manuscriptChapters(): { name: string; bytes: Uint8Array }[] {
	const dir = FIXTURES + 'manuscript/';
	return fs
		.readdirSync(dir)
		.filter((f) => f.endsWith('.bin'))
		.sort()
		.map((f) => ({ name: f, bytes: new Uint8Array(fs.readFileSync(dir + f)) }));
}

/** The element tree of a Yjs node, in the fixture script's form. */
export function yTree(node: Y.XmlFragment | Y.XmlElement | Y.XmlText | unknown): unknown {
	if (node instanceof Y.XmlText) {
		return {
			delta: (node.toDelta() as { insert: unknown; attributes?: unknown }[]).map((op) => {
				const o: Record<string, unknown> =
					typeof op.insert === 'string'
						? { insert: op.insert }
						: { embed: op.insert instanceof Y.AbstractType ? null : op.insert };
				if (op.attributes) {
					o.attributes = op.attributes;
				}
				return o;
			})
		};
	}
	if (node instanceof Y.XmlElement) {
		const attrs: Record<string, unknown> = {};
		for (const [k, v] of Object.entries(node.getAttributes())) {
			if (v !== null && v !== undefined) {
				attrs[k] = v;
			}
		}
		return { element: node.nodeName, attrs, children: node.toArray().map(yTree) };
	}
	if (node instanceof Y.XmlFragment) {
		return { fragment: true, children: node.toArray().map(yTree) };
	}
	return { other: true };
}

export function fragmentTree(fragment: Y.XmlFragment): unknown[] {
	return fragment.toArray().map(yTree);
}

interface DeltaOp {
	insert?: unknown;
	attributes?: unknown;
}

function mergeRuns(delta: DeltaOp[]): DeltaOp[] {
	const out: DeltaOp[] = [];
	for (const op of delta) {
		const last = out.at(-1);
		if (
			last &&
			typeof last.insert === 'string' &&
			typeof op.insert === 'string' &&
			JSON.stringify(last.attributes) === JSON.stringify(op.attributes)
		) {
			out[out.length - 1] = { ...last, insert: last.insert + op.insert };
		} else {
			out.push(op);
		}
	}
	return out;
}

/**
 * The tree as it reads: emptied text nodes that edits leave behind dropped, neighbouring text
 * nodes (concurrent edits may leave two) joined, and neighbouring runs of equal formatting joined.
 */
export function normalisedTree(tree: unknown): unknown {
	return JSON.parse(
		JSON.stringify(tree, (_key, value: unknown) => {
			if (!Array.isArray(value) || !value.some((c) => c && typeof c === 'object' && 'delta' in c)) {
				return value;
			}
			const out: unknown[] = [];
			for (const child of value as { delta?: DeltaOp[] }[]) {
				const last = out.at(-1) as { delta?: DeltaOp[] } | undefined;
				if (child.delta && child.delta.length === 0) {
					continue;
				}
				if (child.delta && last?.delta) {
					out[out.length - 1] = { delta: mergeRuns([...last.delta, ...child.delta]) };
				} else {
					out.push(child.delta ? { delta: mergeRuns(child.delta) } : child);
				}
			}
			return out;
		})
	);
}

/** Whether a tree holds tracked changes that the back end reads as not yet made. */
export function hasPendingChanges(tree: unknown): boolean {
	return /"(insertion|deletion|formatChange[^"]*|dataTracked)":/.test(JSON.stringify(tree));
}

// What the back-end readers read: the text before pending changes (inserted text and blocks
// left out, deleted text kept), top-level blocks joined by two line feeds.
const isInserted = (el: Y.XmlElement) => {
	const v: unknown = el.getAttribute('dataTracked');
	if (v === undefined || v === null) {
		return false;
	}
	return (typeof v === 'string' ? v : JSON.stringify(v)).includes('paragraphInserted');
};

function readerWalk(node: unknown): string {
	if (node instanceof Y.XmlText) {
		let out = '';
		for (const op of node.toDelta() as { insert: unknown; attributes?: object }[]) {
			if (typeof op.insert === 'string' && !(op.attributes && 'insertion' in op.attributes)) {
				out += op.insert;
			}
		}
		return out;
	}
	if (node instanceof Y.XmlElement) {
		return isInserted(node) ? '' : node.toArray().map(readerWalk).join('');
	}
	return '';
}

export function readerText(fragment: Y.XmlFragment): string {
	let out = '';
	let taken = false;
	for (const child of fragment.toArray()) {
		if (child instanceof Y.XmlElement && isInserted(child)) {
			continue;
		}
		if (taken && out.length > 0) {
			out += '\n\n';
		}
		out += readerWalk(child);
		taken = true;
	}
	return out;
}
