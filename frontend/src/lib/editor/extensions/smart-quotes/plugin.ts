// Smart quotes act on typed text only. Their transaction is marked as user input, so that in
// suggest mode the track-changes engine records the text like any typing.
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { replaceable } from '../track-changes/replaceable';
import { quoteFor } from './quote-for';

export const smartQuotesKey = new PluginKey('smartQuotes');

/** `suggesting` tells whether edits are being recorded as suggestions. */
export function smartQuotesPlugin(suggesting: () => boolean = () => false): Plugin {
	return new Plugin({
		key: smartQuotesKey,
		props: {
			handleTextInput(view, from, to, text) {
				// Over a selection the typed character goes in unchanged, so that its replacement of the
				// selection is recorded like any other in suggest mode.
				if (from !== to || view.composing) {
					return false;
				}
				const $from = view.state.doc.resolve(from);
				const nodeBefore = $from.parentOffset > 0 ? $from.nodeBefore : null;
				let before: string | null = null;
				if (nodeBefore) {
					before = nodeBefore.isText ? (nodeBefore.text ?? '').slice(-1) : '\uFFFC';
				}
				const tr = view.state.tr;
				if (
					text === '-' &&
					before === '-' &&
					replaceable(view.state.doc, from - 1, from, suggesting())
				) {
					tr.insertText('—', from - 1, to);
				} else if (text === '"' || text === "'") {
					tr.insertText(quoteFor(text, before), from, to);
				} else {
					return false;
				}
				view.dispatch(tr.setMeta('uiEvent', 'input').scrollIntoView());
				return true;
			}
		}
	});
}
