// The export panel's e-book texts: the compression choices and the size breakdown's rows.
import type { SizeEstimate } from './estimate';

export const COMPRESSION_CHOICES = [
	{ value: 'none', label: 'None', description: 'Original image bytes, no re-encoding.' },
	{
		value: 'minor',
		label: 'Minor',
		description: 'JPEG Q90, max 2500px. Light touch — preserves quality, trims oversized images.'
	},
	{
		value: 'balanced',
		label: 'Balanced',
		description: 'JPEG Q85, max 2000px. Usually shrinks images ~50%.'
	},
	{
		value: 'compact',
		label: 'Compact',
		description: 'JPEG Q70, max 1500px. Aggressive, ~75% reduction.'
	}
] as const;

/** The breakdown rows of the parts above 0 bytes, with their dot colours. */
export function byteParts(e: SizeEstimate): { label: string; colour: string; bytes: number }[] {
	return [
		{ label: 'Cover image', colour: '#2d6a5e', bytes: e.breakdown.cover },
		{
			label: `Inline images${e.imageCount > 0 ? ` (${e.imageCount})` : ''}`,
			colour: '#d97706',
			bytes: e.breakdown.images
		},
		{ label: 'Text (compressed)', colour: '#6b6560', bytes: e.breakdown.text },
		{ label: 'EPUB overhead', colour: '#c0b8a8', bytes: e.breakdown.overhead }
	].filter((row) => row.bytes > 0);
}
