export type TrackMode = 'edit' | 'suggest' | 'view';

export interface TrackAuthor {
	id: string;
	name: string;
	color: string;
}

/** Called after one change was accepted or rejected. */
export type StatusChangeHandler =
	((changeId: string, status: 'accepted' | 'rejected') => void) | null;

/** What the extension keeps for its plugin and its review commands. */
export interface TrackChangesStorage {
	mode: TrackMode;
	author: TrackAuthor;
	onStatusChange: StatusChangeHandler;
}

export const DEFAULT_AUTHOR: TrackAuthor = { id: 'anonymous', name: 'Anonymous', color: '#6b7280' };

/** The marks of tracked changes, which formatting changes never record. */
export const TRACK_MARKS: ReadonlySet<string> = new Set(['insertion', 'deletion', 'formatChange']);
