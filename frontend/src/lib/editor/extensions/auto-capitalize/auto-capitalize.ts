import { Extension } from '@tiptap/core';
import { autoCapitalizePlugin } from './plugin';

export interface AutoCapitalizeOptions {
	enabled: boolean;
}

/** The first letter of a sentence, and a lone "i", become capitals as they are typed. */
export const AutoCapitalize = Extension.create<AutoCapitalizeOptions>({
	name: 'autoCapitalize',
	// Ahead of the track-changes engine, which then records the transformed text.
	priority: 1000,
	addOptions: () => ({ enabled: true }),
	addProseMirrorPlugins() {
		return this.options.enabled
			? [autoCapitalizePlugin(() => this.editor.storage.trackChanges?.mode === 'suggest')]
			: [];
	}
});
