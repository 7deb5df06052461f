// The chapter editor's extensions, which together make the document schema that the back end's
// chapter readers decode. A node, mark or attribute change here is a stored-format change.
import { Extension, getSchema, type AnyExtension } from '@tiptap/core';
import type { Schema } from '@tiptap/pm/model';
import StarterKit from '@tiptap/starter-kit';
import Subscript from '@tiptap/extension-subscript';
import Superscript from '@tiptap/extension-superscript';
import TextAlign from '@tiptap/extension-text-align';
import { TextStyle } from '@tiptap/extension-text-style';
import { AutoCapitalize } from './extensions/auto-capitalize/auto-capitalize';
import { NoteMarker } from './extensions/note-marker/note-marker';
import { SmartQuotes } from './extensions/smart-quotes/smart-quotes';
import { StateMarkerKeys } from './extensions/state-marker/keys';
import { StateMarker } from './extensions/state-marker/state-marker';
import { TimeBreakEnter } from './extensions/time-break/enter';
import { TimeBreak } from './extensions/time-break/time-break';
import { TrackChanges, type TrackChangesOptions } from './extensions/track-changes/track-changes';

export interface ChapterKitOptions {
	disableSmartQuotes?: boolean;
	disableAutoCapitalize?: boolean;
	trackChanges?: Partial<TrackChangesOptions>;
}

// The editor offers no font commands, but chapters may carry font size and family on a text style
// (the readers use them); knowing the mark keeps such text intact when the chapter is opened.
export const FontAttributes = Extension.create({
	name: 'fontAttributes',
	addGlobalAttributes: () => [
		{
			types: ['textStyle'],
			attributes: {
				fontSize: {
					default: null,
					parseHTML: (el) => el.style.fontSize || null,
					renderHTML: (attrs) => (attrs.fontSize ? { style: `font-size: ${attrs.fontSize}` } : {})
				},
				fontFamily: {
					default: null,
					parseHTML: (el) => el.style.fontFamily || null,
					renderHTML: (attrs) =>
						attrs.fontFamily ? { style: `font-family: ${attrs.fontFamily}` } : {}
				}
			}
		}
	]
});

/** Every extension of the chapter editor except the Yjs binding, which the pane adds. */
export function chapterExtensions(options: ChapterKitOptions = {}): AnyExtension[] {
	return [
		StarterKit.configure({ heading: { levels: [1, 2, 3, 4] }, undoRedo: false }),
		Superscript,
		Subscript,
		TextAlign.configure({ types: ['heading', 'paragraph'] }),
		TextStyle,
		FontAttributes,
		NoteMarker,
		StateMarker,
		TimeBreak,
		StateMarkerKeys,
		TimeBreakEnter,
		// The typing transforms see typed text before the track-changes engine does; their
		// transactions are user input, which the engine then records as insertions.
		SmartQuotes.configure({ enabled: !options.disableSmartQuotes }),
		AutoCapitalize.configure({ enabled: !options.disableAutoCapitalize }),
		TrackChanges.configure(options.trackChanges ?? {})
	];
}

/** The chapter document schema. */
export function chapterSchema(): Schema {
	return getSchema(chapterExtensions());
}
