export type TrackMode = 'edit' | 'suggest' | 'view';

export interface TrackAuthor {
	id: string;
	name: string;
	color: string;
}

export const DEFAULT_AUTHOR: TrackAuthor = { id: 'anonymous', name: 'Anonymous', color: '#6b7280' };

export const TRACK_MARKS = ['insertion', 'deletion', 'formatChange'] as const;
