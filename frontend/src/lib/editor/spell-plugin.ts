// The spell marks of the chapter editor: a wavy underline under each misspelt word. The marks are
// replaced whole by the spell step; any edit of the document takes them all away at once (they
// would stand on stale words), while a selection change keeps them. Taking 3,000 marks out of the
// document would redraw every paragraph that holds one at the first keystroke, so an edit only
// marks the set stale: a class on the editor hides them all, the marks of the edited blocks are
// dropped and the rest follow the edit, and they count as gone for everything that reads them
// until the spell step sets new ones.
import { Plugin, PluginKey, type EditorState, type Transaction } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import type { SpellMark } from '$lib/words/spell';

export interface SpellCheckState {
	set: DecorationSet;
	/** True after an edit: the marks are hidden and count as none. */
	stale: boolean;
}

export const spellCheckKey = new PluginKey<SpellCheckState>('spellCheck');

export function spellCheckPlugin(): Plugin<SpellCheckState> {
	return new Plugin<SpellCheckState>({
		key: spellCheckKey,
		state: {
			init: () => ({ set: DecorationSet.empty, stale: false }),
			apply(tr, old) {
				const set = tr.getMeta(spellCheckKey) as DecorationSet | undefined;
				if (set) {
					return { set, stale: false };
				}
				if (!tr.docChanged) {
					return old;
				}
				// The marks of the edited blocks go at once: that block is drawn afresh on every
				// keystroke, and with no marks in it that costs what plain typing does.
				const mapped = old.set.map(tr.mapping, tr.doc);
				const edited = editedBlocks(tr);
				const dropped = edited.flatMap(([from, to]) => mapped.find(from, to));
				return { set: dropped.length > 0 ? mapped.remove(dropped) : mapped, stale: true };
			}
		},
		props: {
			decorations: (state) => spellCheckKey.getState(state)?.set ?? null,
			attributes: (state): Record<string, string> =>
				spellCheckKey.getState(state)?.stale ? { class: 'spell-stale' } : {}
		}
	});
}

/** The ranges of the text blocks a transaction changed, in its resulting document. */
function editedBlocks(tr: Transaction): [number, number][] {
	const out: [number, number][] = [];
	const size = tr.doc.content.size;
	tr.mapping.maps.forEach((map, i) => {
		const rest = tr.mapping.slice(i + 1);
		map.forEach((_oldStart, _oldEnd, newStart, newEnd) => {
			const from = Math.max(0, rest.map(newStart, -1) - 1);
			const to = Math.min(size, rest.map(newEnd, 1) + 1);
			tr.doc.nodesBetween(from, to, (node, pos) => {
				if (node.isTextblock) {
					out.push([pos, pos + node.nodeSize]);
				}
				return !node.isTextblock;
			});
		});
	});
	return out;
}

/** The marks shown now: none while they are stale. */
export function shownSpellMarks(state: EditorState): Decoration[] {
	const s = spellCheckKey.getState(state);
	return !s || s.stale ? [] : s.set.find();
}

/** The decorations of `marks` over the document of `state`; ranges outside it are left out. */
export function spellDecorations(state: EditorState, marks: readonly SpellMark[]): DecorationSet {
	const size = state.doc.content.size;
	const decos = marks
		.filter((m) => m.from >= 0 && m.to <= size && m.to > m.from)
		.map((m) =>
			Decoration.inline(m.from, m.to, { class: 'spell-error' }, { spellError: true, word: m.word })
		);
	return DecorationSet.create(state.doc, decos);
}

/** True when a shown spell mark lies in or touches [from, to], ends included. */
export function spellMarkTouches(state: EditorState, from: number, to: number): boolean {
	const s = spellCheckKey.getState(state);
	return !!s && !s.stale && s.set.find(from, to, (deco) => deco.spellError === true).length > 0;
}
