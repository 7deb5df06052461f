// Number and text formats shared by the analysis windows' charts and tables.

const grouped = new Intl.NumberFormat('en-US', { maximumFractionDigits: 0 });

/** A whole number with thousands separators: 12345 → "12,345". */
export const thousands = (n: number): string => grouped.format(Math.round(n));

/** One decimal: 4 → "4.0", 4.06 → "4.1". */
export const oneDecimal = (n: number): string => n.toFixed(1);

/** A value printed over a bar: whole numbers grouped, others with one decimal. */
export const barValue = (n: number): string => (Number.isInteger(n) ? thousands(n) : oneDecimal(n));

/** The title cut to `max` characters (code points, so an emoji is never split) and "…" added. */
export function cutTitle(title: string, max: number): string {
	const chars = Array.from(title);
	return chars.length > max ? chars.slice(0, max).join('') + '…' : title;
}

/** The first `max` characters (code points) of a text, without any mark. */
export function firstChars(text: string, max: number): string {
	const chars = Array.from(text);
	return chars.length > max ? chars.slice(0, max).join('') : text;
}

/** "1 word", "2 words". */
export const words = (n: number): string => `${n} word${n === 1 ? '' : 's'}`;

/** The mean of a list, 0 for an empty one. */
export function mean(values: readonly number[]): number {
	if (values.length === 0) {
		return 0;
	}
	let sum = 0;
	for (const v of values) {
		sum += v;
	}
	return sum / values.length;
}

/** The largest value of a list, or `floor` when the list is empty or all values are smaller. */
export function largest(values: readonly number[], floor = -Infinity): number {
	let m = floor;
	for (const v of values) {
		if (v > m) {
			m = v;
		}
	}
	return m;
}
