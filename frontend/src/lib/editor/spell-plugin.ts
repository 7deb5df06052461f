// The spell marks of the chapter editor: a wavy underline under each misspelt word. The marks are
// replaced whole by the spell step; any edit of the document drops them all at once (they would
// stand on stale words), while a selection change keeps them.
import { Plugin, PluginKey, type EditorState } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';
import type { SpellMark } from '$lib/words/spell';

export const spellCheckKey = new PluginKey<DecorationSet>('spellCheck');

export function spellCheckPlugin(): Plugin<DecorationSet> {
	return new Plugin<DecorationSet>({
		key: spellCheckKey,
		state: {
			init: () => DecorationSet.empty,
			apply(tr, old) {
				const set = tr.getMeta(spellCheckKey) as DecorationSet | undefined;
				if (set) {
					return set;
				}
				return tr.docChanged ? DecorationSet.empty : old;
			}
		},
		props: {
			decorations: (state) => spellCheckKey.getState(state) ?? null
		}
	});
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

/** True when a spell mark lies in or touches [from, to], ends included. */
export function spellMarkTouches(state: EditorState, from: number, to: number): boolean {
	const set = spellCheckKey.getState(state);
	return (set?.find(from, to, (spec) => spec.spellError === true).length ?? 0) > 0;
}
