// The unit Backspace and Delete remove: one grapheme cluster.

const segmenter =
	typeof Intl !== 'undefined' && 'Segmenter' in Intl
		? new Intl.Segmenter(undefined, { granularity: 'grapheme' })
		: null;

// Combining marks and the zero-width joiners, which belong to the code point before them.
const JOINING_RANGES: [number, number][] = [
	[0x0300, 0x036f],
	[0x1ab0, 0x1aff],
	[0x1dc0, 0x1dff],
	[0x20d0, 0x20ff],
	[0xfe20, 0xfe2f],
	[0x200c, 0x200d]
];

function joins(ch: string): boolean {
	const cp = ch.codePointAt(0) ?? 0;
	return JOINING_RANGES.some(([lo, hi]) => cp >= lo && cp <= hi);
}

/** Code points of a string, for platforms without a grapheme segmenter: each with the combining
 *  marks and joiners next to it. */
export function fallbackClusters(text: string): string[] {
	const out: string[] = [];
	for (const ch of text) {
		if (out.length > 0 && (joins(ch) || out[out.length - 1].endsWith('\u200d'))) {
			out[out.length - 1] += ch;
		} else {
			out.push(ch);
		}
	}
	return out;
}

function clusters(text: string): string[] {
	return segmenter ? Array.from(segmenter.segment(text), (s) => s.segment) : fallbackClusters(text);
}

/** Length in UTF-16 units of the last cluster of `text` (0 when empty). */
export function lastClusterLength(text: string): number {
	return clusters(text).at(-1)?.length ?? 0;
}

/** Length in UTF-16 units of the first cluster of `text` (0 when empty). */
export function firstClusterLength(text: string): number {
	return clusters(text)[0]?.length ?? 0;
}
