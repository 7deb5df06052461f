export type TrackMode = 'edit' | 'suggest' | 'view';

export interface TrackAuthor {
	id: string;
	name: string;
	color: string;
}

export const DEFAULT_AUTHOR: TrackAuthor = { id: 'anonymous', name: 'Anonymous', color: '#6b7280' };

/** The marks of tracked changes, which formatting changes never record. */
export const TRACK_MARKS: ReadonlySet<string> = new Set(['insertion', 'deletion', 'formatChange']);
