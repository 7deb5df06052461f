// After every transaction that the engine did not make itself, in suggest mode: formatting
// changes are recorded as format changes, and text that user input put in without an insertion
// mark (the typing transforms, input composition) gets one.
import type { Mark, Node as PMNode } from '@tiptap/pm/model';
import type { EditorState, Transaction } from '@tiptap/pm/state';
import { AddMarkStep, Mapping, RemoveMarkStep } from '@tiptap/pm/transform';
import { changeAttrs, HANDLED } from './suggest';
import { TRACK_MARKS, type TrackAuthor } from './types';

interface Range {
	from: number;
	to: number;
}

function textPieces(
	doc: PMNode,
	from: number,
	to: number
): { from: number; to: number; node: PMNode }[] {
	const out: { from: number; to: number; node: PMNode }[] = [];
	doc.nodesBetween(from, to, (node, pos) => {
		if (node.isText) {
			out.push({ from: Math.max(from, pos), to: Math.min(to, pos + node.nodeSize), node });
		}
		return !node.isInline;
	});
	return out;
}

export function followUp(
	transactions: readonly Transaction[],
	newState: EditorState,
	author: TrackAuthor
): Transaction | null {
	const mapping = new Mapping();
	const steps: { tr: Transaction; index: number; start: number }[] = [];
	for (const tr of transactions) {
		tr.steps.forEach((_step, index) =>
			steps.push({ tr, index, start: mapping.maps.length + index })
		);
		mapping.appendMapping(tr.mapping);
	}
	const mapRange = (start: number, range: Range): Range | null => {
		const rest = mapping.slice(start + 1);
		const from = rest.map(range.from, 1);
		const to = rest.map(range.to, -1);
		return to > from ? { from, to } : null;
	};
	const ours = (tr: Transaction) => tr.getMeta(HANDLED) !== undefined;

	const schema = newState.schema;
	const tr = newState.tr.setMeta(HANDLED, true);
	let formats = 0;
	for (const { tr: source, index, start } of steps) {
		if (ours(source)) {
			continue;
		}
		const step = source.steps[index];
		if (!(step instanceof AddMarkStep || step instanceof RemoveMarkStep)) {
			continue;
		}
		const mark = (step as AddMarkStep).mark;
		if (TRACK_MARKS.has(mark.type.name)) {
			continue;
		}
		const range = mapRange(start, {
			from: (step as AddMarkStep).from,
			to: (step as AddMarkStep).to
		});
		if (!range) {
			continue;
		}
		const added = step instanceof AddMarkStep;
		tr.addMark(
			range.from,
			range.to,
			schema.marks.formatChange.create({
				...changeAttrs(author),
				formatAdded: added ? mark.type.name : null,
				formatRemoved: added ? null : mark.type.name
			})
		);
		formats++;
	}
	if (formats > 0) {
		return tr;
	}

	const input = transactions.some(
		(t) =>
			!ours(t) &&
			t.docChanged &&
			(t.getMeta('uiEvent') !== undefined || t.getMeta('composition') !== undefined)
	);
	if (!input) {
		return null;
	}
	const insertion = schema.marks.insertion;
	for (const { tr: source, index, start } of steps) {
		if (ours(source)) {
			continue;
		}
		const inserted: Range[] = [];
		source.steps[index].getMap().forEach((_oldStart, _oldEnd, newStart, newEnd) => {
			if (newEnd > newStart) {
				inserted.push({ from: newStart, to: newEnd });
			}
		});
		for (const raw of inserted) {
			const range = mapRange(start, raw);
			if (!range) {
				continue;
			}
			const before = tr.doc.resolve(range.from).nodeBefore;
			const reuse: Mark | undefined = before?.isText
				? before.marks.find((m) => m.type === insertion && m.attrs.authorId === author.id)
				: undefined;
			const mark = reuse ?? insertion.create(changeAttrs(author));
			for (const piece of textPieces(tr.doc, range.from, range.to)) {
				if (
					!piece.node.marks.some((m) => m.type.name === 'insertion' || m.type.name === 'deletion')
				) {
					tr.addMark(piece.from, piece.to, mark);
				}
			}
		}
	}
	return tr.docChanged ? tr : null;
}
