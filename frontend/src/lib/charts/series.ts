// Series arithmetic of the analysis windows: fitting one stream onto another's length, the centred
// moving average, and the comparison grades mapped onto the manuscript's chapters by position in
// the book.

/**
 * The stream fitted to `n` points: point t is the mean of the entries from floor(t·L/n) up to (not
 * including) the larger of that index + 1 and floor((t+1)·L/n), L the stream's length. A longer
 * stream is compressed, a shorter one stretched; a point without entries is 0.
 */
export function fitStream(stream: readonly number[], n: number): number[] {
	const len = stream.length;
	const out = new Array<number>(n);
	for (let t = 0; t < n; t++) {
		const from = Math.floor((t * len) / n);
		const to = Math.min(len, Math.max(from + 1, Math.floor(((t + 1) * len) / n)));
		let sum = 0;
		for (let i = from; i < to; i++) {
			sum += stream[i];
		}
		out[t] = to > from ? sum / (to - from) : 0;
	}
	return out;
}

/**
 * The centred moving average: each value becomes the mean of those from i − ⌊w/2⌋ to i + ⌊w/2⌋
 * that exist, so the window shrinks at both ends and an even window averages as the next odd one.
 * A window of 1 or less leaves the values as they are.
 */
export function smooth(values: readonly number[], window: number): number[] {
	if (window <= 1) {
		return values.slice();
	}
	const h = Math.floor(window / 2);
	const n = values.length;
	const prefix = new Float64Array(n + 1);
	for (let i = 0; i < n; i++) {
		prefix[i + 1] = prefix[i] + values[i];
	}
	const out = new Array<number>(n);
	for (let i = 0; i < n; i++) {
		const from = Math.max(0, i - h);
		const to = Math.min(n - 1, i + h);
		out[i] = (prefix[to + 1] - prefix[from]) / (to - from + 1);
	}
	return out;
}

export interface WeightedGrade {
	grade_level: number;
	total_words: number;
}

/** One manuscript chapter's share of the standardised series, for the console. */
export interface StandardisedStep {
	chapter: number;
	overlaps: { comparisonChapter: number; words: number }[];
	value: number;
}

export interface Standardised {
	values: number[];
	steps: StandardisedStep[];
}

const words = (n: unknown): number => (typeof n === 'number' && n > 0 ? n : 0);

/**
 * The comparison's grades, one per manuscript chapter: each chapter covers a fraction of its book
 * by word count, and takes the mean of the comparison chapters whose fractions overlap it by a
 * positive length, weighted by the overlap in comparison words. Chapters that merely touch do not
 * count; a chapter of 0 words (or one nothing overlaps) gets 0. The overlaps are compared in whole
 * numbers (cumulative words scaled by the other book's total), so a boundary shared by both books
 * never shows as a sliver of rounding.
 */
export function standardisedSeries(
	manuscript: readonly { total_words?: unknown }[],
	comparison: readonly WeightedGrade[]
): Standardised {
	if (comparison.length === 0) {
		return { values: [], steps: [] };
	}
	const mWords = manuscript.map((c) => words(c.total_words));
	const cWords = comparison.map((c) => words(c.total_words));
	const total = mWords.reduce((a, b) => a + b, 0) || 1;
	const totalC = cWords.reduce((a, b) => a + b, 0) || 1;
	// Interval ends on a common scale of total × totalC.
	const cStarts: number[] = [];
	let acc = 0;
	for (const w of cWords) {
		cStarts.push(acc * total);
		acc += w;
	}
	const values: number[] = [];
	const steps: StandardisedStep[] = [];
	let before = 0;
	for (let i = 0; i < mWords.length; i++) {
		const start = before * totalC;
		const end = (before + mWords[i]) * totalC;
		before += mWords[i];
		let sum = 0;
		let weight = 0;
		const overlaps: StandardisedStep['overlaps'] = [];
		for (let j = 0; j < comparison.length; j++) {
			const cs = cStarts[j];
			const ce = cs + cWords[j] * total;
			const overlap = Math.min(end, ce) - Math.max(start, cs);
			if (overlap > 0) {
				// overlap / (total × totalC) is the fraction m; m × totalC words of the comparison.
				const w = overlap / total;
				sum += comparison[j].grade_level * w;
				weight += w;
				overlaps.push({ comparisonChapter: j, words: w });
			}
		}
		const value = weight > 0 ? sum / weight : 0;
		values.push(value);
		steps.push({ chapter: i, overlaps, value });
	}
	return { values, steps };
}

/** Writes the standardised computation to the console as one collapsed group. */
export function logStandardised(s: Standardised, manuscriptCount: number, comparisonCount: number) {
	console.groupCollapsed(
		`[readability] standardised comparison: ${manuscriptCount} manuscript chapters, ${comparisonCount} comparison chapters`
	);
	for (const step of s.steps) {
		console.groupCollapsed(`chapter ${step.chapter + 1}: ${step.value.toFixed(2)}`);
		for (const o of step.overlaps) {
			console.log(`comparison chapter ${o.comparisonChapter + 1}: ${o.words.toFixed(1)} words`);
		}
		console.groupEnd();
	}
	console.log('series:', s.values);
	console.groupEnd();
}
