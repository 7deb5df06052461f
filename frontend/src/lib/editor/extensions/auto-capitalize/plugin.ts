// Automatic capitals act on one typed character. Their transaction is marked as user input, so
// that in suggest mode the track-changes engine records the text like any typing.
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { replaceable } from '../track-changes/replaceable';
import { LOOK_BACK, WORD_ENDS, loneIAt, startsSentence } from './capitals';

export const autoCapitalizeKey = new PluginKey('autoCapitalize');

/** `suggesting` tells whether edits are being recorded as suggestions. */
export function autoCapitalizePlugin(suggesting: () => boolean = () => false): Plugin {
	return new Plugin({
		key: autoCapitalizeKey,
		props: {
			handleTextInput(view, from, to, text) {
				if (from !== to || view.composing || [...text].length !== 1) {
					return false;
				}
				const $from = view.state.doc.resolve(from);
				if (!$from.parent.inlineContent) {
					return false;
				}
				const offset = $from.parentOffset;
				const start = from - Math.min(offset, LOOK_BACK);
				const before = view.state.doc.textBetween(start, from, undefined, '\uFFFC');
				const tr = view.state.tr;
				const lone = WORD_ENDS.test(text) ? loneIAt(before, text) : -1;
				if (/^[a-z]$/.test(text) && startsSentence(before, offset)) {
					tr.insertText(text.toUpperCase(), from, to);
				} else if (
					lone >= 0 &&
					replaceable(view.state.doc, start + lone, start + lone + 1, suggesting())
				) {
					tr.insertText('I', start + lone, start + lone + 1);
					tr.insertText(text, from, to);
				} else {
					return false;
				}
				view.dispatch(tr.setMeta('uiEvent', 'input').scrollIntoView());
				return true;
			}
		}
	});
}
