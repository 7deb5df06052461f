// The length unit of the formatting page: lengths are stored in inches and shown and entered in
// inches or millimetres, as the "formatLengthUnit" setting chooses.
import { preference } from '$lib/settings/preferences';
import type { Settings } from '$lib/settings/settings';
import { commitDecimal, round } from './decimal';

export type LengthUnit = 'in' | 'mm';

export const MM_PER_INCH = 25.4;

/** The unit the settings choose; anything but "mm" means inches. */
export function lengthUnitOf(settings: Settings): LengthUnit {
	return preference(settings, 'formatLengthUnit') === 'mm' ? 'mm' : 'in';
}

/** A length in inches as the unit shows it: inches with three decimals, millimetres with one. */
export function toUnit(inches: number, unit: LengthUnit): number {
	return unit === 'mm' ? round(inches * MM_PER_INCH, 1) : round(inches, 3);
}

/** A value entered in the unit as inches, or null unless it is a finite number not below 0. */
export function fromUnit(value: number | null, unit: LengthUnit): number | null {
	if (value === null || !Number.isFinite(value) || value < 0) {
		return null;
	}
	return unit === 'mm' ? value / MM_PER_INCH : value;
}

export function unitSuffix(unit: LengthUnit): string {
	return unit === 'mm' ? 'mm' : '″';
}

/** The arrow-key step: 0.05 inch or 0.5 mm. */
export function unitStep(unit: LengthUnit): number {
	return unit === 'mm' ? 0.5 : 0.05;
}

export function unitDecimals(unit: LengthUnit): number {
	return unit === 'mm' ? 1 : 3;
}

/** A trim size as "{w}″×{h}″" in inches or "{w}×{h}mm" rounded to whole millimetres. */
export function trimLabel(width: number, height: number, unit: LengthUnit): string {
	return unit === 'mm'
		? `${Math.round(width * MM_PER_INCH)}×${Math.round(height * MM_PER_INCH)}mm`
		: `${width}″×${height}″`;
}

/** A catalogue size in the given unit: "{w} × {h}″" or "{w} × {h} mm" in whole millimetres. */
export function sizeLabel(width: number, height: number, unit: LengthUnit): string {
	return unit === 'mm'
		? `${Math.round(width * MM_PER_INCH)} × ${Math.round(height * MM_PER_INCH)} mm`
		: `${width} × ${height}″`;
}

/** Committing typed text in a length field showing `currentInches`: the text shown afterwards and
 *  the inches to store, or null when nothing changes (text that is no number, or the same value).
 *  Values below 0 are taken as 0, the field's minimum. */
export function commitLength(
	text: string,
	currentInches: number,
	unit: LengthUnit,
	max: number | null = null
): { text: string; inches: number | null } {
	const shown = toUnit(currentInches, unit);
	const out = commitDecimal(text, shown, { min: 0, max, decimals: unitDecimals(unit) });
	return { text: out.text, inches: fromUnit(out.change, unit) };
}
