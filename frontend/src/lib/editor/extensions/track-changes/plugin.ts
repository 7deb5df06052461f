import type { Editor } from '@tiptap/core';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { TrackChangesStorage } from './track-changes';

export const trackChangesKey = new PluginKey('trackChanges');

export function trackChangesPlugin(_editor: Editor, _storage: TrackChangesStorage): Plugin {
	return new Plugin({ key: trackChangesKey });
}
