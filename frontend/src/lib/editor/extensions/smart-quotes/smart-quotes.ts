import { Extension } from '@tiptap/core';
import { smartQuotesPlugin } from './plugin';

export interface SmartQuotesOptions {
	enabled: boolean;
}

/** Typed straight quotes become curly ones and two hyphens an em dash. */
export const SmartQuotes = Extension.create<SmartQuotesOptions>({
	name: 'smartQuotes',
	// Ahead of the track-changes engine, which then records the transformed text.
	priority: 1000,
	addOptions: () => ({ enabled: true }),
	addProseMirrorPlugins() {
		return this.options.enabled
			? [smartQuotesPlugin(() => this.editor.storage.trackChanges?.mode === 'suggest')]
			: [];
	}
});
