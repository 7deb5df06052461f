// The decimal field's rules without the browser: how a value is shown, how typed text is read,
// and what committing, the arrow keys and Escape do to the text and the value.

export interface DecimalOptions {
	min?: number;
	max?: number | null;
	decimals?: number;
	step?: number;
}

interface Limits {
	min: number;
	max: number | null;
	decimals: number;
	step: number;
}

function limits(o: DecimalOptions): Limits {
	return { min: o.min ?? 0, max: o.max ?? null, decimals: o.decimals ?? 3, step: o.step ?? 0.0625 };
}

function clamp(value: number, l: Limits): number {
	const low = Math.max(value, l.min);
	return l.max === null ? low : Math.min(low, l.max);
}

/** `value` rounded to `decimals` places. */
export function round(value: number, decimals: number): number {
	const f = 10 ** decimals;
	return Math.round(value * f) / f;
}

/** The value rounded to `decimals` with trailing zeros dropped; "0" for a missing value. */
export function formatDecimal(value: number | null | undefined, decimals = 3): string {
	if (value === null || value === undefined || !Number.isFinite(value)) {
		return '0';
	}
	return String(round(value, decimals));
}

/** The number the text holds, clamped; null for empty text, a lone "-" or text that is no number.
 *  A comma is read as the decimal point. */
export function parseDecimal(text: string, options: DecimalOptions = {}): number | null {
	const t = text.trim().replace(',', '.');
	if (t === '' || t === '-') {
		return null;
	}
	if (!/^[-+]?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?$/i.test(t)) {
		return null;
	}
	const n = Number(t);
	return Number.isFinite(n) ? clamp(n, limits(options)) : null;
}

export interface Outcome {
	/** The text the field shows afterwards. */
	text: string;
	/** The value to report as a change, or null when nothing changed. */
	change: number | null;
}

/** Leaving the field or Enter: a parsed value that differs from the current one is the change. */
export function commitDecimal(
	text: string,
	current: number,
	options: DecimalOptions = {}
): Outcome {
	const l = limits(options);
	const parsed = parseDecimal(text, options);
	const value = parsed === null ? current : parsed;
	return {
		text: formatDecimal(value, l.decimals),
		change: parsed !== null && parsed !== current ? parsed : null
	};
}

/** Arrow Up (+1) or Down (-1): the step added to the typed (or current) value, clamped. */
export function stepDecimal(
	text: string,
	current: number,
	direction: 1 | -1,
	options: DecimalOptions = {}
): Outcome {
	const l = limits(options);
	const base = parseDecimal(text, options) ?? current;
	const value = clamp(round(base + direction * l.step, 10), l);
	return { text: formatDecimal(value, l.decimals), change: value };
}
