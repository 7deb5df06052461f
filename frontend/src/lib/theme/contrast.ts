// Legibility of themed text: the contrast ratio of two colours (relative luminance, as the web's
// accessibility guidelines define it) and the nearest colour of the same hue that reaches a ratio,
// found with the theme's own darkening and lightening.
import { darken, lighten, readColour } from './colour';

/** Text should reach this ratio against every surface it stands on. */
export const TEXT_CONTRAST = 4.5;

function channel(c: number): number {
	const s = c / 255;
	return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
}

/** Relative luminance, 0 for black to 1 for white. */
export function luminance(colour: string): number {
	const [r, g, b] = readColour(colour);
	return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

/** The contrast ratio of two colours, from 1 to 21. */
export function contrastRatio(a: string, b: string): number {
	const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
	return (hi + 0.05) / (lo + 0.05);
}

const STEP = 0.02;

/**
 * `colour` when it reaches `ratio` against every background; otherwise the least darkened (on
 * light backgrounds) or lightened (on dark ones) form of it that does. Backgrounds on both sides
 * of the middle grey are judged by the darkest one when it is light, else by the lightest.
 */
export function readableOn(
	colour: string,
	backgrounds: readonly string[],
	ratio = TEXT_CONTRAST
): string {
	const worst = (c: string) => Math.min(...backgrounds.map((b) => contrastRatio(c, b)));
	if (worst(colour) >= ratio) {
		return colour;
	}
	const lightest = Math.max(...backgrounds.map(luminance));
	const darkest = Math.min(...backgrounds.map(luminance));
	// Dark text on light surfaces unless even the lightest surface is dark.
	const towardsBlack = darkest > 0.18 || lightest > 0.5;
	for (let t = STEP; t < 1; t += STEP) {
		const candidate = towardsBlack ? darken(colour, t) : lighten(colour, t);
		if (worst(candidate) >= ratio) {
			return candidate;
		}
	}
	return towardsBlack ? '#000000' : '#ffffff';
}

/** The text colour of a filled accent button: white when it reads, else the accent deeply darkened. */
export function textOnFill(fill: string, ratio = TEXT_CONTRAST): string {
	if (contrastRatio('#ffffff', fill) >= ratio) {
		return '#ffffff';
	}
	return readableOn(darken(fill, 0.5), [fill], ratio);
}
