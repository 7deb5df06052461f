// The spell marks of the chapter editor: a wavy underline under each misspelt word. The marks are
// replaced whole by the spell step; any edit of the document takes them all away at once (they
// would stand on stale words), while a selection change keeps them. Taking 3,000 marks out of the
// document would redraw every paragraph that holds one at the first keystroke, so an edit only
// marks the set stale: the marks follow the edit, a class on the editor hides them all, and they
// count as gone for everything that reads them until the spell step sets new ones.
import { Plugin, PluginKey, type EditorState } from '@tiptap/pm/state';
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
				return { set: old.set.map(tr.mapping, tr.doc), stale: true };
			}
		},
		props: {
			decorations: (state) => spellCheckKey.getState(state)?.set ?? null,
			attributes: (state): Record<string, string> =>
				spellCheckKey.getState(state)?.stale ? { class: 'spell-stale' } : {}
		}
	});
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
	return !!s && !s.stale && s.set.find(from, to, (spec) => spec.spellError === true).length > 0;
}
