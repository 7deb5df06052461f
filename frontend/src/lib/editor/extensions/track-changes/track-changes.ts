// Tracked changes: in suggest mode edits are recorded as insertion and deletion marks, format
// changes and block attributes instead of being applied, and each change can be accepted or
// rejected later. The engine's transactions carry the plugin's `handled` meta.
import { Extension } from '@tiptap/core';
import { DEFAULT_TRACKED_TYPES, dataTrackedAttribute } from './data-tracked';
import { Deletion, FormatChange, Insertion } from './marks';
import { trackChangesPlugin } from './plugin';
import { acceptChanges, rejectChanges, trackSetNode } from './review';
import {
	DEFAULT_AUTHOR,
	type StatusChangeHandler,
	type TrackAuthor,
	type TrackChangesStorage,
	type TrackMode
} from './types';

export interface TrackChangesOptions {
	/** Block types beyond the standard seven that carry `dataTracked`. */
	extraTrackedTypes: string[];
	/** Called after one change was accepted or rejected. */
	onStatusChange: StatusChangeHandler;
}

declare module '@tiptap/core' {
	interface Commands<ReturnType> {
		trackChanges: {
			/** Records edits as suggestions. @example editor.commands.setSuggestMode() */
			setSuggestMode: () => ReturnType;
			/** Edits apply directly. @example editor.commands.setEditMode() */
			setEditMode: () => ReturnType;
			/** Read-only review. @example editor.commands.setViewMode() */
			setViewMode: () => ReturnType;
			/** @example editor.commands.setTrackChangesMode('suggest') */
			setTrackChangesMode: (mode: TrackMode) => ReturnType;
			/** @example editor.commands.setTrackChangesAuthor({ id: 'me', name: 'Me', color: '#123' }) */
			setTrackChangesAuthor: (author: TrackAuthor) => ReturnType;
			/** Applies every piece of one change. @example editor.commands.acceptChange('ch_1_0_abc') */
			acceptChange: (changeId: string) => ReturnType;
			/** Undoes every piece of one change. @example editor.commands.rejectChange('ch_1_0_abc') */
			rejectChange: (changeId: string) => ReturnType;
			/** @example editor.commands.acceptAll() */
			acceptAll: () => ReturnType;
			/** @example editor.commands.rejectAll() */
			rejectAll: () => ReturnType;
			/** Changes the current block's type, tracked in suggest mode.
			 * @example editor.commands.trackSetNode('heading', { level: 2 }) */
			trackSetNode: (typeName: string, attrs?: Record<string, unknown>) => ReturnType;
		};
	}
	interface Storage {
		trackChanges: TrackChangesStorage;
	}
}

export const TrackChanges = Extension.create<TrackChangesOptions, TrackChangesStorage>({
	name: 'trackChanges',
	// Its keys come before the standard kit's, which would otherwise split and join untracked.
	priority: 200,

	addOptions() {
		return { extraTrackedTypes: [], onStatusChange: null };
	},

	addStorage() {
		return {
			mode: 'edit',
			author: { ...DEFAULT_AUTHOR },
			onStatusChange: this.options.onStatusChange
		};
	},

	addExtensions() {
		return [Insertion, Deletion, FormatChange];
	},

	addGlobalAttributes() {
		return [
			{
				types: [...DEFAULT_TRACKED_TYPES, ...this.options.extraTrackedTypes],
				attributes: dataTrackedAttribute()
			}
		];
	},

	addCommands() {
		const setMode = (mode: TrackMode) => () => {
			this.storage.mode = mode;
			return true;
		};
		return {
			setSuggestMode: () => setMode('suggest'),
			setEditMode: () => setMode('edit'),
			setViewMode: () => setMode('view'),
			setTrackChangesMode: (mode) => setMode(mode),
			setTrackChangesAuthor: (author) => () => {
				this.storage.author = { ...author };
				return true;
			},
			acceptChange:
				(changeId) =>
				({ state, dispatch }) => {
					const tr = acceptChanges(state, changeId);
					if (!tr) {
						return false;
					}
					if (dispatch) {
						dispatch(tr);
						this.storage.onStatusChange?.(changeId, 'accepted');
					}
					return true;
				},
			rejectChange:
				(changeId) =>
				({ state, dispatch }) => {
					const tr = rejectChanges(state, changeId);
					if (!tr) {
						return false;
					}
					if (dispatch) {
						dispatch(tr);
						this.storage.onStatusChange?.(changeId, 'rejected');
					}
					return true;
				},
			acceptAll:
				() =>
				({ state, dispatch }) => {
					const tr = acceptChanges(state, null);
					if (tr && dispatch) {
						dispatch(tr);
					}
					return tr !== null;
				},
			rejectAll:
				() =>
				({ state, dispatch }) => {
					const tr = rejectChanges(state, null);
					if (tr && dispatch) {
						dispatch(tr);
					}
					return tr !== null;
				},
			trackSetNode:
				(typeName, attrs = {}) =>
				({ state, dispatch }) => {
					const tr = trackSetNode(state, this.storage, typeName, attrs);
					if (!tr) {
						return false;
					}
					if (dispatch) {
						dispatch(tr);
					}
					return true;
				}
		};
	},

	addProseMirrorPlugins() {
		return [trackChangesPlugin(this.storage)];
	}
});
